#include "support/Pool.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "support/LargeBlock.h"
#include "support/PoolPoison.h"

// The build picks what stands behind these functions (CMake's ESM_ALLOCATOR, defined
// for this file alone): the pool below (the default), the C library's heap, or
// mimalloc. The rest of the library calls the same functions whichever it is.
#if defined(ESM_ALLOCATOR_SYSTEM)
void* PoolAllocate(size_t bytes) { return std::malloc(bytes != 0 ? bytes : 1); }
void PoolFree(void* pBlock, size_t) { std::free(pBlock); }
// The heap's own statistics (mallinfo2) see these blocks.
int64_t PoolBytesInUse() { return 0; }
const char* PoolAllocatorName() { return "system"; }
#elif defined(ESM_ALLOCATOR_MIMALLOC)
#include <mimalloc.h>

namespace {
// mimalloc's blocks are not seen by the C library's statistics: counted here.
thread_local int64_t t_BytesInUse = 0;
}  // namespace

void* PoolAllocate(size_t bytes) {
  void* pBlock = mi_malloc_aligned(bytes != 0 ? bytes : 1, 16);
  if (pBlock != nullptr) t_BytesInUse += static_cast<int64_t>(mi_usable_size(pBlock));
  return pBlock;
}
void PoolFree(void* pBlock, size_t) {
  if (pBlock == nullptr) return;
  t_BytesInUse -= static_cast<int64_t>(mi_usable_size(pBlock));
  mi_free(pBlock);
}
int64_t PoolBytesInUse() { return t_BytesInUse; }
const char* PoolAllocatorName() { return "mimalloc"; }
#else
#if defined(ESM_POISONING)
#include <sanitizer/lsan_interface.h>
// The leak checker looks for pointers in the chunks too (a pooled record holds heap
// blocks); it skips poisoned bytes, so a freed block keeps nothing alive.
#define ESM_NEW_CHUNK(pChunk, size) (ESM_POISON(pChunk, size), __lsan_register_root_region(pChunk, size))
#else
#define ESM_NEW_CHUNK(pChunk, size) ((void)(pChunk), (void)(size))
#endif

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

// The links of free blocks and batches lie inside poisoned blocks: the pool opens
// just the link to read or write it.
template <class T>
T LoadLink(T* pField) {
  ESM_UNPOISON(pField, sizeof(T));
  const T value = *pField;
  ESM_POISON(pField, sizeof(T));
  return value;
}
template <class T>
void StoreLink(T* pField, T value) {
  ESM_UNPOISON(pField, sizeof(T));
  *pField = value;
  ESM_POISON(pField, sizeof(T));
}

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
  for (uint32_t i = 1; i < BATCH; ++i) pLast = LoadLink(&pLast->pNext);
  state.FreeLists[sizeClass] = LoadLink(&pLast->pNext);
  state.FreeCounts[sizeClass] -= BATCH;
  StoreLink<CFreeBlock*>(&pLast->pNext, nullptr);
  CBatch* pBatch = reinterpret_cast<CBatch*>(pFirst);
  const std::lock_guard<std::mutex> lock(s_BatchLock);
  StoreLink(&pBatch->pNextBatch, s_pBatches[sizeClass]);
  s_pBatches[sizeClass] = pBatch;
}

bool TakeBatch(CPoolState& state, size_t sizeClass) {
  CBatch* pBatch = nullptr;
  {
    const std::lock_guard<std::mutex> lock(s_BatchLock);
    pBatch = s_pBatches[sizeClass];
    if (pBatch == nullptr) return false;
    s_pBatches[sizeClass] = LoadLink(&pBatch->pNextBatch);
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
        StoreLink(&pBatch->pNextBatch, s_pBatches[sizeClass]);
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
// large pages: touching many small blocks then costs few page faults. A thread's
// first chunk is a small one of small pages: a thread that makes a few objects at a
// time (and frees them) touches a few pages, not 2 MiB.
constexpr size_t FIRST_CHUNK = size_t{256} << 10;
thread_local bool t_HadChunk = false;
bool NewChunk() {
  const size_t size = t_HadChunk ? CHUNK : FIRST_CHUNK;
  uint8_t* pChunk = MapAligned(size, HUGE_PAGE, t_HadChunk);
  if (pChunk == nullptr) return false;
  t_HadChunk = true;
  ESM_NEW_CHUNK(pChunk, size);
  t_State.pCursor = pChunk;
  t_State.pEnd = pChunk + size;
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
  void* pBlock = nullptr;
  if (state.FreeLists[sizeClass] != nullptr || TakeBatch(state, sizeClass)) {
    CFreeBlock* pFree = state.FreeLists[sizeClass];
    state.FreeLists[sizeClass] = LoadLink(&pFree->pNext);
    if (state.FreeCounts[sizeClass] > 0) --state.FreeCounts[sizeClass];
    pBlock = pFree;
  } else if (static_cast<size_t>(state.pEnd - state.pCursor) < size) {
    pBlock = AllocateFromNewChunk(sizeClass);
    if (pBlock == nullptr) return nullptr;
  } else {
    pBlock = state.pCursor;
    state.pCursor += size;
  }
  // Only the bytes asked for: the slack of the size class stays poisoned.
  ESM_UNPOISON(pBlock, bytes);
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
  ESM_POISON(pBlock, BlockBytes(sizeClass));
  CFreeBlock* pFree = static_cast<CFreeBlock*>(pBlock);
  StoreLink(&pFree->pNext, state.FreeLists[sizeClass]);
  state.FreeLists[sizeClass] = pFree;
  const uint32_t count = ++state.FreeCounts[sizeClass];
  if (count == 1) (void)&t_Keeper;  // a thread that only frees hands its blocks on too
  if (count >= 2 * BATCH) HandOverBatch(state, sizeClass);
}

int64_t PoolBytesInUse() { return t_State.BytesInUse; }
const char* PoolAllocatorName() { return "pool"; }
#endif
