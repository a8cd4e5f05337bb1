/*
 * Checks that a list runs its operations in order, more than once, and destroys each exactly once
 * through growth, appending and moves. Operations push their ids to a shared trace, which is
 * compared with the expected run of ids. Destruction is seen through the use count of a shared
 * pointer that the operations hold.
 */
#include "platform/skia/gpu/op_list.h"

#include <array>
#include <memory>
#include <vector>

#include "gtest/gtest.h"

namespace skia_gpu {
namespace {

using Trace = std::vector<int>;

// An operation that notes `id` when run and holds `held` until destroyed; `Padding` sets its
// size, so that lists of them span several blocks.
template <size_t Padding>
struct Note {
  Trace* trace;
  int id;
  std::shared_ptr<int> held;
  std::array<char, Padding> padding{};

  void operator()(SkCanvas*) const { trace->push_back(id); }
};

void AddNotes(OpList* list, Trace* trace, int first, int count, std::shared_ptr<int> held) {
  // With 64-bit pointers and 16-byte alignment such a note typically takes 112 bytes with its
  // header, so nine fit the first block of 1024. The `held` parameter is gone on return, leaving
  // one reference per note.
  for (int id = first; id < first + count; ++id) list->Add(Note<40>{trace, id, held});
}

Trace Ids(int first, int count) {
  Trace ids;
  for (int id = first; id < first + count; ++id) ids.push_back(id);
  return ids;
}

TEST(OpListTest, RunsEveryOperationInOrderAcrossBlocksAndAgain) {
  Trace trace;
  OpList list;
  AddNotes(&list, &trace, 0, 2000, nullptr);
  // Larger than any block is made for.
  list.Add(Note<40000>{&trace, 2000, nullptr});
  // The oversized block has no room left, so these need a new block after it.
  AddNotes(&list, &trace, 2001, 5, nullptr);
  EXPECT_EQ(list.size(), 2006u);
  // A null canvas will do, since the notes ignore it.
  list.Run(nullptr);
  EXPECT_EQ(trace, Ids(0, 2006));
  trace.clear();
  list.Run(nullptr);
  EXPECT_EQ(trace, Ids(0, 2006));
}

TEST(OpListTest, AppendedOperationsFollowAndLaterOnesFollowThem) {
  const struct {
    const char* name;
    int before;
    int appended;
  } kCases[] = {{"both empty", 0, 0},
                {"into empty", 0, 300},
                {"empty appended", 300, 0},
                {"part blocks", 3, 4},
                {"many blocks", 700, 900}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Trace trace;
    OpList list;
    AddNotes(&list, &trace, 0, c.before, nullptr);
    OpList other;
    AddNotes(&other, &trace, c.before, c.appended, nullptr);
    list.Append(std::move(other));
    // These land correctly only if Append also moved the tail; with a stale one they would cut off
    // or misplace the appended blocks.
    AddNotes(&list, &trace, c.before + c.appended, 3, nullptr);
    EXPECT_TRUE(other.empty());
    EXPECT_EQ(list.size(), static_cast<size_t>(c.before + c.appended + 3));
    list.Run(nullptr);
    EXPECT_EQ(trace, Ids(0, c.before + c.appended + 3));
  }
}

TEST(OpListTest, OperationsAreDestroyedOnceWithTheListThatHoldsThem) {
  Trace trace;
  auto held = std::make_shared<int>();
  {
    OpList list;
    AddNotes(&list, &trace, 0, 500, held);
    OpList moved(std::move(list));
    EXPECT_TRUE(list.empty());
    // 500 notes and `held` itself: moving the list hands over its blocks without copying an
    // operation.
    EXPECT_EQ(held.use_count(), 501);
    OpList assigned;
    AddNotes(&assigned, &trace, 0, 10, held);
    // The assigned-over operations go now, the moved ones with `assigned`.
    assigned = std::move(moved);
    // The count was 511 with the ten notes in `assigned`; their destruction brings it back to 501.
    EXPECT_EQ(held.use_count(), 501);
    AddNotes(&assigned, &trace, 500, 1, held);
    assigned.Run(nullptr);
    EXPECT_EQ(trace, Ids(0, 501));
  }
  EXPECT_EQ(held.use_count(), 1);
}

// Operations with nothing to destroy are not called at the end; the others still are.
TEST(OpListTest, OperationsWithAndWithoutDestructorsMixed) {
  Trace trace;
  auto held = std::make_shared<int>();
  {
    OpList list;
    for (int id = 0; id < 300; ++id) {
      // The lambda holds a reference and an int, so it is trivially destructible and its header
      // has a null destroy.
      if (id % 3) {
        list.Add([&trace, id](SkCanvas*) { trace.push_back(id); });
      } else {
        list.Add(Note<8>{&trace, id, held});
      }
    }
    // Ids divisible by 3 make 100 notes, plus `held` itself.
    EXPECT_EQ(held.use_count(), 101);
    list.Run(nullptr);
    EXPECT_EQ(trace, Ids(0, 300));
  }
  EXPECT_EQ(held.use_count(), 1);
}

}  // namespace
}  // namespace skia_gpu
