#pragma once

#include <cstdint>
#include <type_traits>

// The engine's general container: a doubly linked list whose nodes come from blocks allocated a
// block at a time and recycled through a free list. Positions are node pointers and stay valid
// until their node is removed or the list is emptied. The list does not own what its items point
// to.
//
// Two forms share the code:
//   PtrList   items are pointers (void*, full width);
//   PairList  items are two 32-bit words (WordPair), zeroed on insertion.
//
// Iterating:
//   for (PtrListPos pos = list.GetHeadPosition(); pos != nullptr;) {
//       Window* w = list.GetNextAs<Window>(pos);
//   }
// or with an iterator: PtrListIter it; list.Begin(it); for (; it.IsValid(); it.Next()) ...
//
// Insertions return a null position when memory runs out; the item is then not stored.

// One block of a chain of node blocks: the link word, then the nodes.
struct NodeBlock {
    NodeBlock* pNext;

    // Allocates one block of nodeCount x nodeSize bytes behind the link word and puts it at the
    // head of chain. Null (chain unchanged) when memory runs out or the size does not fit.
    static NodeBlock* Create(NodeBlock*& chain, uint32_t nodeCount, uint32_t nodeSize);
    // Frees every block of the chain; chain becomes null.
    static void FreeChain(NodeBlock*& chain);
    // The first node's bytes, aligned for any node of pointers and words.
    void* Nodes() { return this + 1; }
    const void* Nodes() const { return this + 1; }
};

template <class Item>
struct PooledListNode {
    PooledListNode* pNext;
    PooledListNode* pPrev;
    Item item;
};

template <class Item>
class PooledListIter;

template <class Item>
class PooledList {
public:
    using Node = PooledListNode<Item>;
    using Pos = Node*;

    explicit PooledList(uint32_t blockSize);
    ~PooledList() { RemoveAll(); }
    PooledList(const PooledList&) = delete;
    PooledList& operator=(const PooledList&) = delete;

    Pos AddHead(const Item& item) { return Store(NewNode(nullptr, true), item); }
    Pos AddTail(const Item& item) { return Store(NewNode(nullptr, false), item); }
    // A null position adds at the head (InsertBefore) or at the tail (InsertAfter).
    Pos InsertBefore(Pos position, const Item& item) {
        return Store(NewNode(position, true), item);
    }
    Pos InsertAfter(Pos position, const Item& item) {
        return Store(NewNode(position, false), item);
    }

    // Links a new node with a zeroed item before or after position (see InsertBefore/After).
    Pos NewNode(Pos position, bool before);

    // Unlinks and frees the node and returns its item. The position must belong to the list.
    Item RemoveAt(Pos position);
    // The same for the tail; an empty list gives a zeroed item.
    Item RemoveTail();
    // Unlinks the node and puts it on the free list; the last one frees every block.
    void FreeNode(Pos position);
    // Forgets every node and frees every block; the block size stays.
    void RemoveAll();

    // First position holding item, searching after startAfter (from the head when null).
    Pos Find(const Item& item, Pos startAfter = nullptr) const;
    // The i-th position from the head; null when i is negative or not below the count.
    Pos FindIndex(int32_t i) const;

    Pos GetHeadPosition() const { return m_pHead; }
    Pos GetTailPosition() const { return m_pTail; }
    uint32_t GetCount() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }

    // Address of the item at position; position moves to the next (previous) node, null past the
    // end.
    Item* GetNext(Pos& position) { return Step(position, position->pNext); }
    Item* GetPrev(Pos& position) { return Step(position, position->pPrev); }
    const Item* GetNext(Pos& position) const { return Step(position, position->pNext); }
    const Item* GetPrev(Pos& position) const { return Step(position, position->pPrev); }
    static Item* GetAt(Pos position) { return &position->item; }
    // Address of the tail's (head's) item; null when the list is empty.
    Item* GetTail() { return m_pTail != nullptr ? &m_pTail->item : nullptr; }
    Item* GetHead() { return m_pHead != nullptr ? &m_pHead->item : nullptr; }
    const Item* GetTail() const { return m_pTail != nullptr ? &m_pTail->item : nullptr; }
    const Item* GetHead() const { return m_pHead != nullptr ? &m_pHead->item : nullptr; }

    void Begin(PooledListIter<Item>& iter);

    uint32_t GetBlockSize() const { return m_nBlockSize; }
    // Number of node blocks currently allocated.
    uint32_t GetBlockCount() const;

private:
    static Item* Step(Pos& position, Pos to) {
        Item* item = &position->item;
        position = to;
        return item;
    }
    static Pos Store(Pos position, const Item& item) {
        if (position != nullptr) {
            position->item = item;
        }
        return position;
    }
    bool AllocateBlock();

    Node* m_pHead = nullptr;
    Node* m_pTail = nullptr;
    uint32_t m_nCount = 0;
    Node* m_pFree = nullptr;
    NodeBlock* m_pBlocks = nullptr;
    uint32_t m_nBlockSize;
};

template <class Item>
class PooledListIter {
public:
    PooledListIter() = default;
    bool IsValid() const { return m_pPosition != nullptr; }
    Item* Current() const { return &m_pPosition->item; }
    void Next() { m_pPosition = m_pPosition->pNext; }
    typename PooledList<Item>::Pos Position() const { return m_pPosition; }

    // Typed view of a pointer item.
    template <class T>
    T* CurrentAs() const {
        return static_cast<T*>(*Current());
    }

private:
    friend class PooledList<Item>;
    PooledList<Item>* m_pList = nullptr;
    typename PooledList<Item>::Pos m_pPosition = nullptr;
};

template <class Item>
void PooledList<Item>::Begin(PooledListIter<Item>& iter) {
    iter.m_pList = this;
    iter.m_pPosition = m_pHead;
}

// Item of the two-word list: both words are zero on insertion unless given.
struct WordPair {
    uint32_t first;
    uint32_t second;
    bool operator==(const WordPair& o) const { return first == o.first && second == o.second; }
};

static_assert(std::is_trivially_copyable_v<PooledListNode<void*>>);
static_assert(std::is_trivially_copyable_v<PooledListNode<WordPair>>);

extern template class PooledList<void*>;
extern template class PooledList<WordPair>;

using PtrListPos = PooledListNode<void*>*;
using PtrListIter = PooledListIter<void*>;
using PairListPos = PooledListNode<WordPair>*;
using PairListIter = PooledListIter<WordPair>;

// The list of pointers.
class PtrList : public PooledList<void*> {
public:
    explicit PtrList(uint32_t blockSize) : PooledList<void*>(blockSize) {}

    // Typed views of the items; the caller knows what the list holds.
    template <class T>
    T* GetNextAs(PtrListPos& position) const {
        return static_cast<T*>(*GetNext(position));
    }
    template <class T>
    T* GetPrevAs(PtrListPos& position) const {
        return static_cast<T*>(*GetPrev(position));
    }
    template <class T>
    static T* GetAtAs(PtrListPos position) {
        return static_cast<T*>(*GetAt(position));
    }
};

// The list of two 32-bit words (input events, pairs of values).
class PairList : public PooledList<WordPair> {
public:
    explicit PairList(uint32_t blockSize) : PooledList<WordPair>(blockSize) {}
};

// Keeps a list for an object that holds its list by pointer; the list is emptied when the
// holder goes. The list lives inside the holder, so it is always there.
class PtrListHolder {
public:
    explicit PtrListHolder(uint32_t blockSize = 20) : m_list(blockSize) {}
    PtrListHolder(const PtrListHolder&) = delete;
    PtrListHolder& operator=(const PtrListHolder&) = delete;

    PtrList* Get() { return &m_list; }
    const PtrList* Get() const { return &m_list; }
    PtrList* operator->() { return &m_list; }
    const PtrList* operator->() const { return &m_list; }

private:
    PtrList m_list;
};
