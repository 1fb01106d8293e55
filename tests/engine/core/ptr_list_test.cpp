/*
 * Exercises a doubly linked list whose nodes come from blocks of a fixed number of nodes, first
 * with plain pointers, then with pairs of words. A position is the address of a node: it stays
 * usable while other nodes are added or removed, and null stands for an end of the list. Removed
 * nodes wait for reuse, and the blocks themselves are released when the last item goes. Forward
 * and Backward walk the links in both directions, so a link broken on one side shows up. The block
 * allocator beneath the lists is checked on its own at the end.
 */
#include "engine/core/ptr_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {
// Items that are not representable in 32 bits, so a truncating list would fail.
void* Item(uintptr_t i) {
    // These addresses are made up and point to nothing, so they may be compared but not
    // dereferenced.
    return reinterpret_cast<void*>((uintptr_t{0x7F12} << 32) | i);
}

std::vector<void*> Forward(PtrList& list) {
    std::vector<void*> out;
    for (PtrListPos pos = list.GetHeadPosition(); pos != nullptr;) {
        // GetNext returns the address of the current item and moves pos on to the following node,
        // or to null after the last one. That is why the loop has no step of its own.
        out.push_back(*list.GetNext(pos));
    }
    return out;
}

std::vector<void*> Backward(PtrList& list) {
    std::vector<void*> out;
    for (PtrListPos pos = list.GetTailPosition(); pos != nullptr;) {
        out.push_back(*list.GetPrev(pos));
    }
    return out;
}
}  // namespace

TEST(PtrList, InsertionsLinkBothWays) {
    PtrList list(3);
    // Kept across all later insertions, and still valid for RemoveAt below, because nodes do not
    // move.
    const PtrListPos two = list.AddTail(Item(2));
    list.AddHead(Item(1));
    list.InsertAfter(two, Item(4));
    // The list is 1, 2, 4 at this point, so index 2 is the node with 4 and the new item lands in
    // front of it.
    list.InsertBefore(list.FindIndex(2), Item(3));
    // A null position means the end that fits the call: InsertBefore puts the item at the head,
    // InsertAfter at the tail.
    list.InsertBefore(nullptr, Item(0));
    list.InsertAfter(nullptr, Item(5));
    const std::vector<void*> expected = {Item(0), Item(1), Item(2), Item(3), Item(4), Item(5)};
    EXPECT_EQ(Forward(list), expected);
    EXPECT_EQ(Backward(list), std::vector<void*>(expected.rbegin(), expected.rend()));
    EXPECT_EQ(list.GetCount(), 6u);
    EXPECT_EQ(*list.GetTail(), Item(5));
    // Six nodes at three per block fill exactly two blocks.
    EXPECT_EQ(list.GetBlockCount(), 2u);

    EXPECT_EQ(list.RemoveAt(two), Item(2));
    EXPECT_EQ(list.RemoveTail(), Item(5));
    EXPECT_EQ(list.RemoveAt(list.GetHeadPosition()), Item(0));
    EXPECT_EQ(Forward(list), (std::vector<void*>{Item(1), Item(3), Item(4)}));
    EXPECT_EQ(Backward(list), (std::vector<void*>{Item(4), Item(3), Item(1)}));
}

TEST(PtrList, BlocksAreRecycledAndTheLastRemovalFreesThemAll) {
    PtrList list(4);
    // Nothing is allocated until the first item arrives.
    EXPECT_EQ(list.GetBlockCount(), 0u);
    std::vector<PtrListPos> positions;
    for (uintptr_t i = 0; i < 9; ++i) {
        positions.push_back(list.AddTail(Item(i)));
    }
    // Nine nodes at four per block need 4 + 4 + 1, so the third block is mostly unused.
    EXPECT_EQ(list.GetBlockCount(), 3u);
    // Nodes of one block are handed out in order.
    EXPECT_EQ(positions[1], positions[0] + 1);
    // Freed nodes are reused before any new block.
    const PtrListPos freed = positions[4];
    list.RemoveAt(freed);
    EXPECT_EQ(list.AddHead(Item(99)), freed);
    EXPECT_EQ(list.GetBlockCount(), 3u);

    while (list.GetCount() > 1) {
        list.RemoveAt(list.GetHeadPosition());
        // Blocks are not given back one by one, even when all their nodes are free; the count
        // stays at 3 as long as one item is left.
        EXPECT_EQ(list.GetBlockCount(), 3u);
    }
    // With the last item gone all blocks are freed, so the addresses still held in positions must
    // not be used any more.
    list.RemoveTail();
    EXPECT_EQ(list.GetBlockCount(), 0u);
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    EXPECT_EQ(list.GetTailPosition(), nullptr);
    EXPECT_EQ(list.GetTail(), nullptr);
    // The emptied list has to start over with a fresh block and not reuse nodes of the freed ones.
    EXPECT_NE(list.AddTail(Item(1)), nullptr);
    EXPECT_EQ(list.GetBlockCount(), 1u);
    EXPECT_EQ(list.GetBlockSize(), 4u);
}

TEST(PtrList, BlockSizeOneAllocatesPerNode) {
    PtrList list(1);
    for (uintptr_t i = 1; i <= 5; ++i) {
        list.AddTail(Item(i));
        EXPECT_EQ(list.GetBlockCount(), i);
    }
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetBlockCount(), 0u);
    // A block of zero nodes could not hold an item, so the size is raised to 1.
    PtrList zero(0);
    zero.AddTail(Item(1));
    EXPECT_EQ(zero.GetBlockSize(), 1u);
}

TEST(PtrList, FindSearchesAfterTheStart) {
    PtrList list(20);
    const PtrListPos first = list.AddTail(Item(7));
    const PtrListPos middle = list.AddTail(Item(8));
    const PtrListPos second = list.AddTail(Item(7));
    EXPECT_EQ(list.Find(Item(7)), first);
    // The start itself is not examined, so passing the last hit back in finds the next duplicate.
    // For the same reason, searching for 8 from its own node finds nothing.
    EXPECT_EQ(list.Find(Item(7), first), second);
    EXPECT_EQ(list.Find(Item(7), second), nullptr);
    EXPECT_EQ(list.Find(Item(8), middle), nullptr);
    EXPECT_EQ(list.Find(Item(9)), nullptr);
    // The high half of the pointer counts.
    EXPECT_EQ(list.Find(reinterpret_cast<void*>(uintptr_t{7})), nullptr);
}

TEST(PtrList, FindIndexBounds) {
    PtrList list(2);
    EXPECT_EQ(list.FindIndex(0), nullptr);
    for (uintptr_t i = 0; i < 5; ++i) {
        list.AddTail(Item(i));
    }
    // The list holds indexes 0 to 4. The smallest 32-bit value is included because negating it
    // would overflow.
    const struct {
        int32_t index;
        bool found;
    } cases[] = {{-1, false}, {0, true}, {4, true}, {5, false}, {INT32_MIN, false}};
    for (const auto& c : cases) {
        const PtrListPos pos = list.FindIndex(c.index);
        EXPECT_EQ(pos != nullptr, c.found) << c.index;
        if (pos != nullptr) {
            EXPECT_EQ(*PtrList::GetAt(pos), Item(static_cast<uintptr_t>(c.index)));
        }
    }
}

TEST(PtrList, IteratorAndTypedViews) {
    int values[3] = {10, 20, 30};
    PtrListHolder holder(20);
    for (int& v : values) {
        holder->AddTail(&v);
    }
    int sum = 0;
    PtrListIter it;
    holder->Begin(it);
    for (; it.IsValid(); it.Next()) {
        sum += *it.CurrentAs<int>();
    }
    EXPECT_EQ(sum, 60);
    // Starting at the tail, GetPrevAs returns 30 and steps back to 20; GetNextAs then returns 20
    // and steps forward, so pos is at the tail again.
    PtrListPos pos = holder->GetTailPosition();
    EXPECT_EQ(holder->GetPrevAs<int>(pos), &values[2]);
    EXPECT_EQ(holder.Get()->GetNextAs<int>(pos), &values[1]);
    EXPECT_EQ(pos, holder->GetTailPosition());
    const PtrListHolder& constHolder = holder;
    pos = constHolder->GetHeadPosition();
    EXPECT_EQ(constHolder->GetNextAs<int>(pos), &values[0]);
    EXPECT_EQ(*constHolder->GetTail(), &values[2]);

    PtrList empty(5);
    empty.Begin(it);
    EXPECT_FALSE(it.IsValid());
}

TEST(PairList, ItemsAreTwoWordsZeroedOnInsertion) {
    PairList list(2);
    const PairListPos a = list.AddTail({1, 2});
    const PairListPos b = list.AddTail({1, 3});
    const PairListPos blank = list.NewNode(nullptr, false);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(*PairList::GetAt(blank), (WordPair{0, 0}));
    // Both pairs begin with 1, so the search has to compare the second word as well.
    EXPECT_EQ(list.Find({1, 3}), b);
    EXPECT_EQ(list.Find({1, 2}, a), nullptr);
    EXPECT_EQ(list.Find({0, 0}), blank);
    // A recycled node is zeroed again.
    list.RemoveAt(a);
    const PairListPos reused = list.NewNode(nullptr, true);
    EXPECT_EQ(reused, a);
    EXPECT_EQ(*PairList::GetAt(reused), (WordPair{0, 0}));
    EXPECT_EQ(list.RemoveTail(), (WordPair{0, 0}));
    EXPECT_EQ(list.GetCount(), 2u);
    // The two flag values put the blank nodes at opposite ends, with {1, 3} between them. Removing
    // the tail leaves a zero pair at the head and {1, 3} at the tail.
    EXPECT_EQ(list.GetHead()->first, 0u);
    EXPECT_EQ(list.GetTail()->second, 3u);
}

TEST(NodeBlock, CreatePutsTheBlockAtTheHeadOfTheChainAndRefusesSizesThatDoNotFit) {
    NodeBlock* chain = nullptr;
    NodeBlock* first = NodeBlock::Create(chain, 4, 20);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(chain, first);
    std::memset(first->Nodes(), 0xAB, 4 * 20);  // every byte of the nodes is usable
    NodeBlock* second = NodeBlock::Create(chain, 1, 16);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(chain, second);
    EXPECT_EQ(second->pNext, first);
    // The product of these sizes does not fit in 32 bits. Create must notice this instead of
    // allocating a wrapped, too small block, and it leaves the chain as it was.
    EXPECT_EQ(NodeBlock::Create(chain, UINT32_MAX, UINT32_MAX), nullptr);
    EXPECT_EQ(chain, second);
    // Takes the chain by reference, frees both blocks and sets the head to null, so first and
    // second are dangling from here on.
    NodeBlock::FreeChain(chain);
    EXPECT_EQ(chain, nullptr);
}
