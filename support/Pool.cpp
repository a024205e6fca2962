#include "support/Pool.h"


#include <cstdint>
#include <cstdlib>
#include <mutex>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ESM_POOL_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ESM_POOL_CHECKED 1
#endif

#if defined(ESM_POOL_CHECKED)
// Under AddressSanitizer every block is its own heap block, so that it is checked.
void* PoolAllocate(size_t bytes) { return std::malloc(bytes != 0 ? bytes : 1); }
void PoolFree(void* pBlock, size_t) { std::free(pBlock); }
int64_t PoolBytesInUse() { return 0; }
#else
namespace {
constexpr size_t GRAIN = 16;
constexpr size_t MAX_POOLED = 256;
constexpr size_t CLASSES = MAX_POOLED / GRAIN;
constexpr size_t CHUNK = size_t{4} << 20;
constexpr size_t HUGE_PAGE = size_t{2} << 20;

struct CFreeBlock {
  CFreeBlock* pNext;
};

// What one thread allocates from: its free lists and the rest of its current chunk.
// Each thread has its own, so threads never wait for each other; a block freed by
// another thread than the one that allocated it joins the freeing thread's list.
struct CPoolState {
  CFreeBlock* FreeLists[CLASSES];
  uint8_t* pCursor;
  uint8_t* pEnd;
  int64_t BytesInUse;
};
thread_local CPoolState t_State;

// The states of threads that ended, for new threads to take over: their blocks and
// chunks are never lost, however many threads come and go.
struct COrphanState {
  CPoolState State;
  COrphanState* pNext;
};
std::mutex s_OrphanLock;
COrphanState* s_pOrphans = nullptr;

struct CPoolStateKeeper {
  ~CPoolStateKeeper() {
    auto* pOrphan = static_cast<COrphanState*>(std::malloc(sizeof(COrphanState)));
    if (pOrphan == nullptr) return;  // the thread's blocks stay unused
    pOrphan->State = t_State;
    t_State = CPoolState{};
    const std::lock_guard<std::mutex> lock(s_OrphanLock);
    pOrphan->pNext = s_pOrphans;
    s_pOrphans = pOrphan;
  }
};
thread_local CPoolStateKeeper t_Keeper;

// A thread's first allocation takes over the state of a thread that ended, if any.
bool AdoptOrphan() {
  COrphanState* pOrphan = nullptr;
  {
    const std::lock_guard<std::mutex> lock(s_OrphanLock);
    pOrphan = s_pOrphans;
    if (pOrphan != nullptr) s_pOrphans = pOrphan->pNext;
  }
  if (pOrphan == nullptr) return false;
  t_State = pOrphan->State;
  std::free(pOrphan);
  return true;
}

// A new chunk on a huge-page boundary, so that the system can back it with few
// large pages: touching many small blocks then costs few page faults.
bool NewChunk() {
  uint8_t* pChunk = MapAligned(CHUNK, HUGE_PAGE);
  if (pChunk == nullptr) return false;
  t_State.pCursor = pChunk;
  t_State.pEnd = pChunk + CHUNK;
  return true;
}

// The slow path: the class's list is empty and the chunk too short.
void* AllocateFromNewChunk(size_t sizeClass) {
  if (t_State.pCursor == nullptr) {
    (void)&t_Keeper;  // hands the state on when the thread ends
    // The adopted state's count replaces this thread's; the block is counted there.
    if (AdoptOrphan()) return PoolAllocate((sizeClass + 1) * GRAIN);
  }
  if (!NewChunk()) return nullptr;
  void* pBlock = t_State.pCursor;
  t_State.pCursor += (sizeClass + 1) * GRAIN;
  return pBlock;
}
}  // namespace

void* PoolAllocate(size_t bytes) {
  if (bytes > MAX_POOLED) return std::malloc(bytes);
  const size_t sizeClass = bytes == 0 ? 0 : (bytes - 1) / GRAIN;
  CPoolState& state = t_State;
  state.BytesInUse += static_cast<int64_t>((sizeClass + 1) * GRAIN);
  if (CFreeBlock* pBlock = state.FreeLists[sizeClass]) {
    state.FreeLists[sizeClass] = pBlock->pNext;
    return pBlock;
  }
  const size_t size = (sizeClass + 1) * GRAIN;
  if (static_cast<size_t>(state.pEnd - state.pCursor) < size) return AllocateFromNewChunk(sizeClass);
  void* pBlock = state.pCursor;
  state.pCursor += size;
  return pBlock;
}

void PoolFree(void* pBlock, size_t bytes) {
  if (pBlock == nullptr) return;
  if (bytes > MAX_POOLED) {
    std::free(pBlock);
    return;
  }
  const size_t sizeClass = bytes == 0 ? 0 : (bytes - 1) / GRAIN;
  CPoolState& state = t_State;
  state.BytesInUse -= static_cast<int64_t>((sizeClass + 1) * GRAIN);
  CFreeBlock* pFree = static_cast<CFreeBlock*>(pBlock);
  pFree->pNext = state.FreeLists[sizeClass];
  state.FreeLists[sizeClass] = pFree;
}

int64_t PoolBytesInUse() { return t_State.BytesInUse; }
#endif
