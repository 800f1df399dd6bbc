/*
 * Keeps only the path: nothing is created or opened, so made_ stays false and opening and writing
 * report failure.
 */
#include "testing/fifo.hpp"

#include <utility>

namespace trovella::testing {

Fifo::Fifo(std::filesystem::path path) : path_(std::move(path)) {}

Fifo::Fifo(Fifo&& other) noexcept : path_(std::move(other.path_)) {}

Fifo::~Fifo() = default;

bool Fifo::open_for_writing() { return false; }

bool Fifo::write(std::string_view) { return false; }

void Fifo::close() {}

void Fifo::write_and_close(std::string_view) {}

}  // namespace trovella::testing
