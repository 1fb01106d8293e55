/*
 * Implements a doubly linked list whose nodes are carved from malloc'ed blocks. A node moves from
 * a new block to the free list, from there into the list, and back to the free list when removed.
 * Single nodes are never returned to the heap: the blocks are freed together once the list becomes
 * empty. The template bodies live here, so an item type works only if it is instantiated at the
 * end.
 */
#include "engine/core/ptr_list.h"

#include <cstddef>
#include <cstdlib>

#include "platform/gfx/d3d8_types.h"

// A block size of 0 would let AllocateBlock succeed without adding a node, and NewNode would then
// follow a null free list.
template <class Item>
PooledList<Item>::PooledList(uint32_t blockSize) : m_nBlockSize(blockSize != 0 ? blockSize : 1) {}

NodeBlock* NodeBlock::Create(NodeBlock*& chain, uint32_t nodeCount, uint32_t nodeSize) {
    // Computed in 64 bits, because a large count times the node size could wrap in 32 bits and
    // yield a block that is too small.
    const uint64_t bytes = sizeof(NodeBlock) + static_cast<uint64_t>(nodeCount) * nodeSize;
    if (bytes > SIZE_MAX / 2) {
        return nullptr;
    }
    NodeBlock* block = static_cast<NodeBlock*>(std::malloc(static_cast<size_t>(bytes)));
    if (block == nullptr) {
        return nullptr;
    }
    block->pNext = chain;
    chain = block;
    return block;
}

void NodeBlock::FreeChain(NodeBlock*& chain) {
    while (chain != nullptr) {
        // The link is read before the block that holds it is freed.
        NodeBlock* next = chain->pNext;
        std::free(chain);
        chain = next;
    }
}

template <class Item>
bool PooledList<Item>::AllocateBlock() {
    static_assert(alignof(Node) <= alignof(NodeBlock), "nodes follow the link word directly");
    NodeBlock* block = NodeBlock::Create(m_pBlocks, m_nBlockSize, sizeof(Node));
    if (block == nullptr) {
        return false;
    }
    // Pushed from the last to the first, so the block's first node is taken first.
    Node* nodes = static_cast<Node*>(block->Nodes());
    // With a block size of 3 the nodes are pushed as 2, 1, 0, so they are handed out as 0, 1, 2.
    for (uint32_t i = m_nBlockSize; i-- > 0;) {
        nodes[i].pNext = m_pFree;
        m_pFree = &nodes[i];
    }
    return true;
}

template <class Item>
typename PooledList<Item>::Pos PooledList<Item>::NewNode(Pos position, bool before) {
    // Memory is obtained before any link changes, so a failure leaves the list as it was.
    if (m_pFree == nullptr && !AllocateBlock()) {
        return nullptr;
    }
    Node* prev;
    Node* next;
    if (before) {
        // A null position stands for the matching end of the list: before the head or after the
        // tail. On an empty list both neighbours come out null, and the node becomes head and
        // tail.
        next = position != nullptr ? position : m_pHead;
        prev = position != nullptr ? position->pPrev : nullptr;
    } else {
        prev = position != nullptr ? position : m_pTail;
        next = position != nullptr ? position->pNext : nullptr;
    }
    Node* node = m_pFree;
    m_pFree = node->pNext;
    // A recycled node still holds its old item, so it is cleared here.
    node->item = Item{};
    node->pPrev = prev;
    node->pNext = next;
    if (prev != nullptr) {
        prev->pNext = node;
    } else {
        m_pHead = node;
    }
    if (next != nullptr) {
        next->pPrev = node;
    } else {
        m_pTail = node;
    }
    ++m_nCount;
    return node;
}

template <class Item>
Item PooledList<Item>::RemoveAt(Pos position) {
    // Copied first, because freeing the last node also frees the block it lies in.
    const Item item = position->item;
    FreeNode(position);
    return item;
}

template <class Item>
Item PooledList<Item>::RemoveTail() {
    return m_pTail != nullptr ? RemoveAt(m_pTail) : Item{};
}

template <class Item>
void PooledList<Item>::FreeNode(Pos position) {
    if (position->pPrev != nullptr) {
        position->pPrev->pNext = position->pNext;
    } else {
        m_pHead = position->pNext;
    }
    if (position->pNext != nullptr) {
        position->pNext->pPrev = position->pPrev;
    } else {
        m_pTail = position->pPrev;
    }
    // Reuses the forward link for the free list, so the neighbours must be joined before this. A
    // caller walking the list must fetch the next position before removing the current one.
    position->pNext = m_pFree;
    m_pFree = position;
    // After the last removal the node's memory is gone too, and the next insertion allocates a new
    // block.
    if (--m_nCount == 0) {
        RemoveAll();
    }
}

template <class Item>
void PooledList<Item>::RemoveAll() {
    m_pHead = nullptr;
    m_pTail = nullptr;
    m_nCount = 0;
    m_pFree = nullptr;
    NodeBlock::FreeChain(m_pBlocks);
}

template <class Item>
typename PooledList<Item>::Pos PooledList<Item>::Find(const Item& item, Pos startAfter) const {
    // The start position itself is skipped, so passing the previous match back in finds the next
    // duplicate.
    for (Node* node = startAfter != nullptr ? startAfter->pNext : m_pHead; node != nullptr;
         node = node->pNext) {
        if (node->item == item) {
            return node;
        }
    }
    return nullptr;
}

template <class Item>
typename PooledList<Item>::Pos PooledList<Item>::FindIndex(int32_t i) const {
    // The sign is tested before the cast. An index below the count also means that the walk never
    // meets a null link.
    if (i < 0 || static_cast<uint32_t>(i) >= m_nCount) {
        return nullptr;
    }
    Node* node = m_pHead;
    while (i-- > 0) {
        node = node->pNext;
    }
    return node;
}

template <class Item>
uint32_t PooledList<Item>::GetBlockCount() const {
    uint32_t count = 0;
    for (const NodeBlock* block = m_pBlocks; block != nullptr; block = block->pNext) {
        ++count;
    }
    return count;
}

template class PooledList<void*>;
template class PooledList<WordPair>;
// The graphics device's display-mode list keeps its records in the same kind of list.
template class PooledList<D3DDISPLAYMODE>;
