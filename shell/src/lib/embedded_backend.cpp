#include "lib/embedded_backend.hpp"

// The assembler copies the file in, so its bytes never pass through the
// compiler. TROVELLA_BACKEND_IMAGE names the (stripped) backend executable.
asm(".pushsection .rodata.trovella_backend,\"a\"\n"
    ".balign 16\n"
    ".global trovella_backend_begin\n"
    "trovella_backend_begin:\n"
    ".incbin \"" TROVELLA_BACKEND_IMAGE "\"\n"
    ".global trovella_backend_end\n"
    "trovella_backend_end:\n"
    ".popsection\n");

extern "C" const std::byte trovella_backend_begin[], trovella_backend_end[];

namespace trovella::shell {

std::span<const std::byte> embedded_backend_image() {
  return {trovella_backend_begin, trovella_backend_end};
}

}  // namespace trovella::shell
