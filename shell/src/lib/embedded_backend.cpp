#include "lib/embedded_backend.hpp"

// The assembler copies the file in, so its bytes never pass through the
// compiler. TROVELLA_BACKEND_IMAGE names the (stripped) backend executable.
// The assembler has no section stack for Windows' object files: there the
// image gets a read-only data section, and code follows it again.
#ifdef _WIN32
#define TROVELLA_IMAGE_SECTION ".section .rdata$trovella_backend,\"dr\"\n"
#define TROVELLA_IMAGE_SECTION_END ".text\n"
#else
#define TROVELLA_IMAGE_SECTION ".pushsection .rodata.trovella_backend,\"a\"\n"
#define TROVELLA_IMAGE_SECTION_END ".popsection\n"
#endif
asm(TROVELLA_IMAGE_SECTION
    ".balign 16\n"
    ".global trovella_backend_begin\n"
    "trovella_backend_begin:\n"
    ".incbin \"" TROVELLA_BACKEND_IMAGE "\"\n"
    ".global trovella_backend_end\n"
    "trovella_backend_end:\n"
    TROVELLA_IMAGE_SECTION_END);

extern "C" const std::byte trovella_backend_begin[], trovella_backend_end[];

namespace trovella::shell {

std::span<const std::byte> embedded_backend_image() {
  return {trovella_backend_begin, trovella_backend_end};
}

}  // namespace trovella::shell
