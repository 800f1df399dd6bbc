// Failures as the backend tells them to people.
#ifndef TROVELLA_SERVICES_FAILURE_TEXT_HPP
#define TROVELLA_SERVICES_FAILURE_TEXT_HPP

#include <exception>
#include <string>

namespace trovella::services {

// An operating-system failure reads "[Errno 2] No such file or directory:
// '/path'": its number, its description and, when known, the file it
// concerns. Any other failure gives its own text.
std::string failure_text(std::exception_ptr failure);

}  // namespace trovella::services

#endif
