// Linked into the programs that read whole stores at once. Such a read fills
// tens of megabytes of fresh memory, and on virtual machines the first touch
// of every 4 KiB page is a round trip to the hypervisor: with glibc's malloc
// those faults cost as much as parsing the text. mimalloc takes its memory in
// 2 MiB pages when asked, 512 times fewer faults.
//
// The option is set from the executable's pre-initialisers, which run before
// any library constructor allocates: mimalloc keeps filling the first region
// it maps, so that one must be large-paged too.
#include <mimalloc.h>

namespace {

void preferLargePages() { mi_option_enable(mi_option_large_os_pages); }

}  // namespace

[[gnu::section(".preinit_array"), gnu::used]] void (*const lumaroPreferLargePages)() = preferLargePages;
