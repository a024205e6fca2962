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
// The size class of a block of `bytes` (0 to MAX_POOLED), and how large its blocks are.
constexpr size_t SizeClassOf(size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / GRAIN; }
constexpr size_t BlockBytes(size_t sizeClass) { return (sizeClass + 1) * GRAIN; }
constexpr size_t CHUNK = size_t{4} << 20;
constexpr size_t HUGE_PAGE = size_t{2} << 20;

struct CFreeBlock {
  CFreeBlock* pNext;
};

// What one thread allocates from: its free lists and the rest of its current chunk.
// Each thread has its own, so threads seldom wait for each other; a block freed by
// another thread than the one that allocated it joins the freeing thread's list, and
// long lists are shared in batches (below).
struct CPoolState {
  CFreeBlock* FreeLists[CLASSES];
  uint32_t FreeCounts[CLASSES];
  uint8_t* pCursor;
  uint8_t* pEnd;
  int64_t BytesInUse;
};
thread_local CPoolState t_State;

// Free blocks shared between threads, in batches. A thread whose list of a class
// grows long hands a batch over; a thread whose list is empty takes one before it
// carves new memory. Without this, objects made on one thread (a file loaded by a
// worker) and freed on another would pile up on the freeing thread's lists while the
// making thread took fresh memory for every load: memory growing without end.
constexpr uint32_t BATCH = 512;
struct CBatch {
  CFreeBlock* pNext;  // the batch's blocks, as a list ending in null
  CBatch* pNextBatch;
};
static_assert(sizeof(CBatch) <= GRAIN, "a batch head fits in the smallest block");
std::mutex s_BatchLock;
CBatch* s_pBatches[CLASSES] = {};

void HandOverBatch(CPoolState& state, size_t sizeClass) {
  CFreeBlock* pFirst = state.FreeLists[sizeClass];
  CFreeBlock* pLast = pFirst;
  for (uint32_t i = 1; i < BATCH; ++i) pLast = pLast->pNext;
  state.FreeLists[sizeClass] = pLast->pNext;
  state.FreeCounts[sizeClass] -= BATCH;
  pLast->pNext = nullptr;
  CBatch* pBatch = reinterpret_cast<CBatch*>(pFirst);
  const std::lock_guard<std::mutex> lock(s_BatchLock);
  pBatch->pNextBatch = s_pBatches[sizeClass];
  s_pBatches[sizeClass] = pBatch;
}

bool TakeBatch(CPoolState& state, size_t sizeClass) {
  CBatch* pBatch = nullptr;
  {
    const std::lock_guard<std::mutex> lock(s_BatchLock);
    pBatch = s_pBatches[sizeClass];
    if (pBatch == nullptr) return false;
    s_pBatches[sizeClass] = pBatch->pNextBatch;
  }
  // A batch of a thread that ended may be shorter than BATCH: its blocks are not
  // counted (the count never exceeds the list's length).
  state.FreeLists[sizeClass] = reinterpret_cast<CFreeBlock*>(pBatch);
  state.FreeCounts[sizeClass] = 0;
  return true;
}

// When a thread ends, its free blocks go to the shared batches and the rest of its
// chunk waits for a new thread to carve from: nothing is lost, however many threads
// come and go.
struct COrphanChunk {
  uint8_t* pCursor;
  uint8_t* pEnd;
  COrphanChunk* pNext;
};
std::mutex s_OrphanLock;
COrphanChunk* s_pOrphans = nullptr;

struct CPoolStateKeeper {
  ~CPoolStateKeeper() {
    {
      const std::lock_guard<std::mutex> lock(s_BatchLock);
      for (size_t sizeClass = 0; sizeClass < CLASSES; ++sizeClass) {
        if (t_State.FreeLists[sizeClass] == nullptr) continue;
        auto* pBatch = reinterpret_cast<CBatch*>(t_State.FreeLists[sizeClass]);
        pBatch->pNextBatch = s_pBatches[sizeClass];
        s_pBatches[sizeClass] = pBatch;
      }
    }
    if (t_State.pCursor != nullptr && t_State.pCursor < t_State.pEnd) {
      if (auto* pOrphan = static_cast<COrphanChunk*>(std::malloc(sizeof(COrphanChunk)))) {
        pOrphan->pCursor = t_State.pCursor;
        pOrphan->pEnd = t_State.pEnd;
        const std::lock_guard<std::mutex> lock(s_OrphanLock);
        pOrphan->pNext = s_pOrphans;
        s_pOrphans = pOrphan;
      }
    }
    t_State = CPoolState{};
  }
};
thread_local CPoolStateKeeper t_Keeper;

// A thread's first carving takes over the rest of the chunk of a thread that ended,
// if any.
bool AdoptOrphan() {
  COrphanChunk* pOrphan = nullptr;
  {
    const std::lock_guard<std::mutex> lock(s_OrphanLock);
    pOrphan = s_pOrphans;
    if (pOrphan != nullptr) s_pOrphans = pOrphan->pNext;
  }
  if (pOrphan == nullptr) return false;
  t_State.pCursor = pOrphan->pCursor;
  t_State.pEnd = pOrphan->pEnd;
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
  const size_t size = BlockBytes(sizeClass);
  if (t_State.pCursor == nullptr) {
    (void)&t_Keeper;  // hands the state on when the thread ends
    AdoptOrphan();
  }
  if (static_cast<size_t>(t_State.pEnd - t_State.pCursor) < size && !NewChunk()) return nullptr;
  void* pBlock = t_State.pCursor;
  t_State.pCursor += size;
  return pBlock;
}
}  // namespace

void* PoolAllocate(size_t bytes) {
  if (bytes > MAX_POOLED) return std::malloc(bytes);
  const size_t sizeClass = SizeClassOf(bytes);
  const size_t size = BlockBytes(sizeClass);
  CPoolState& state = t_State;
  state.BytesInUse += static_cast<int64_t>(size);
  if (state.FreeLists[sizeClass] != nullptr || TakeBatch(state, sizeClass)) {
    CFreeBlock* pBlock = state.FreeLists[sizeClass];
    state.FreeLists[sizeClass] = pBlock->pNext;
    if (state.FreeCounts[sizeClass] > 0) --state.FreeCounts[sizeClass];
    return pBlock;
  }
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
  const size_t sizeClass = SizeClassOf(bytes);
  CPoolState& state = t_State;
  state.BytesInUse -= static_cast<int64_t>(BlockBytes(sizeClass));
  CFreeBlock* pFree = static_cast<CFreeBlock*>(pBlock);
  pFree->pNext = state.FreeLists[sizeClass];
  state.FreeLists[sizeClass] = pFree;
  const uint32_t count = ++state.FreeCounts[sizeClass];
  if (count == 1) (void)&t_Keeper;  // a thread that only frees hands its blocks on too
  if (count >= 2 * BATCH) HandOverBatch(state, sizeClass);
}

int64_t PoolBytesInUse() { return t_State.BytesInUse; }
#endif
