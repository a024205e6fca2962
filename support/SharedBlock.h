// Shared large blocks: a block that its owner hands out in pieces (a record file's
// bytes, whose subrecords keep their data inside it) and that lives until the owner
// and every piece that took a hold on it have let go. A piece finds its block by its
// address, so a borrowed piece needs no pointer of its own: only the few pieces that
// outlive their owner's interest take a hold. Safe to use from several threads.
#pragma once
#include <cstddef>
#include <cstdint>

// A large block (see AllocateLargeBlock) held once by the caller; null when it
// cannot be had.
uint8_t* AllocateSharedBlock(size_t bytes);
// Takes one more hold on the shared block that holds the byte at `pInside`; false
// when no shared block holds it.
bool RetainSharedBlock(const uint8_t* pInside);
// Lets go of one hold on the shared block that holds the byte at `pInside`; the last
// hold frees the block. Nothing happens for an address that no shared block holds.
void ReleaseSharedBlock(const uint8_t* pInside);
// The number of shared blocks alive (for tests and leak checks).
size_t CountSharedBlocks();
