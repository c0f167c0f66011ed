#pragma once
// The engine library, compiled to the VM's bytecode at build time.
#include <cstddef>
#include <cstdint>

extern const uint8_t hv_pelk_image[];     // one RITE image of every pelk/ file, in load order
extern const size_t hv_pelk_image_size;   // its length in bytes
