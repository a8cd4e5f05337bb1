/*
 * Tests ListContainer with element kinds that differ in size, base offset and alignment. Each
 * Element writes its name to a log when it dies, so the log shows what was destroyed, how often
 * and by which step. Tests compare the names in list order, the addresses of the slots and the
 * log, and clear the log once temporaries have died so that later checks see only the list's own
 * elements.
 */
#include "platform/cc/base/list_container.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace cc {
namespace {

// Records every destruction so tests can tell that each element dies exactly once.
class Element {
 public:
  Element(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
  // The prime marks a copy, so the log and the name lists tell it from its source.
  Element(const Element& other) : log_(other.log_), name_(other.name_ + "'") {}
  // Virtual, so destroying through the base runs the derived part too. The name is logged here in
  // the base, once per object of whichever kind.
  virtual ~Element() { log_->push_back(name_); }

  const std::string& name() const { return name_; }
  virtual int kind() const { return 0; }

 private:
  // Not owned: the log must outlive the elements, so tests declare it before the list, which is
  // then destroyed first.
  std::vector<std::string>* log_;
  std::string name_;
};

class SmallElement : public Element {
 public:
  using Element::Element;
  int kind() const override { return 1; }
};

class LargeElement : public Element {
 public:
  using Element::Element;
  int kind() const override { return 2; }
  // Makes this kind bigger than SmallElement, so slots have to be sized for the largest kind and
  // not for the one being built.
  double payload[16] = {};
};

// The base sits behind another class, so its address differs from the slot's.
class Mixin {
 public:
  virtual ~Mixin() = default;
  // Tests set this to 9 on a copy; a source keeps its 7.
  long tag = 7;
};
class OffsetElement : public Mixin, public Element {
 public:
  using Element::Element;
  int kind() const override { return 3; }
};

constexpr size_t kMaxSize =
    std::max({sizeof(Element), sizeof(SmallElement), sizeof(LargeElement), sizeof(OffsetElement)});
constexpr size_t kMaxAlign = alignof(LargeElement);

class ListContainerTest : public testing::Test {
 protected:
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Element* element : list_) names.push_back(element->name());
    return names;
  }

  std::vector<std::string> log_;
  // Two slots are reserved, so a test that appends a third element also crosses into a second
  // chunk.
  ListContainer<Element> list_{kMaxAlign, kMaxSize, 2};
};

TEST_F(ListContainerTest, KeepsMixedKindsInOrderInBothDirections) {
  list_.AllocateAndConstruct<SmallElement>(&log_, "a");
  list_.AllocateAndConstruct<LargeElement>(&log_, "b");
  list_.AllocateAndConstruct<OffsetElement>(&log_, "c");
  list_.AllocateAndConstruct<SmallElement>(&log_, "d");  // beyond the reserved chunk

  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c", "d"}));
  std::vector<int> kinds;
  // In append order the kinds are 1, 2, 3, 1, so backwards they read 1, 3, 2, 1.
  for (auto it = list_.rbegin(); it != list_.rend(); ++it) kinds.push_back(it->kind());
  EXPECT_EQ(kinds, (std::vector<int>{1, 3, 2, 1}));
  EXPECT_EQ(list_.front()->name(), "a");
  EXPECT_EQ(list_.back()->name(), "d");
  // Position 2 is the OffsetElement. Reading its kind needs the address of its Element part, which
  // is not the slot's address.
  EXPECT_EQ(list_.ElementAt(2)->kind(), 3);
  EXPECT_EQ(list_.size(), 4u);
  // An empty log shows that no temporary Element was made and destroyed on the way into the list.
  EXPECT_TRUE(log_.empty());
}

TEST_F(ListContainerTest, InsertBeforeKeepsExistingElementsInPlace) {
  list_.AllocateAndConstruct<SmallElement>(&log_, "a");
  auto* b = list_.AllocateAndConstruct<LargeElement>(&log_, "b");
  list_.AllocateAndConstruct<SmallElement>(&log_, "c");

  auto b_position = ++list_.begin();
  // Copies of an element of the list itself, placed before it.
  auto first = list_.InsertBeforeAndInvalidateAllPointers<LargeElement>(b_position, 2, *b);

  // The iterator returned stands at the first of the two copies, so its index is the position
  // asked for.
  EXPECT_EQ(first.index(), 1u);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b'", "b'", "b", "c"}));
  // Two entries went in ahead of b, so its position goes from 1 to 3 while its address stays the
  // same.
  EXPECT_EQ(list_.ElementAt(3), b);  // the original did not move

  list_.InsertBeforeAndInvalidateAllPointers<OffsetElement>(list_.begin(), 1,
                                                            OffsetElement(&log_, "f"));
  log_.clear();  // the temporary
  EXPECT_EQ(Names(), (std::vector<std::string>{"f'", "a", "b'", "b'", "b", "c"}));
  // Kind 3 shows that the copy was made as a whole OffsetElement and not cut down to its base.
  EXPECT_EQ(list_.front()->kind(), 3);

  // Inserting before end() amounts to an append.
  list_.InsertBeforeAndInvalidateAllPointers<OffsetElement>(list_.end(), 1,
                                                            OffsetElement(&log_, "z"));
  EXPECT_EQ(list_.back()->name(), "z'");
}

TEST_F(ListContainerTest, EraseReturnsTheNextElementAndReusesStorage) {
  list_.AllocateAndConstruct<SmallElement>(&log_, "a");
  list_.AllocateAndConstruct<OffsetElement>(&log_, "b");
  list_.AllocateAndConstruct<SmallElement>(&log_, "c");

  // Erases b at position 1. The entry of c moves down to that position, and the iterator returned
  // stands there.
  auto next = list_.EraseAndInvalidateAllPointers(++list_.begin());
  EXPECT_EQ(log_, (std::vector<std::string>{"b"}));
  EXPECT_EQ((*next)->name(), "c");

  next = list_.EraseAndInvalidateAllPointers(next);
  EXPECT_TRUE(next == list_.end());
  EXPECT_EQ(Names(), (std::vector<std::string>{"a"}));

  // The slots of b and c are free, and the last one freed goes first, so d lands in c's slot and e
  // in b's. A LargeElement fits where a SmallElement was, because slots share one size.
  list_.AllocateAndConstruct<LargeElement>(&log_, "d");
  list_.AllocateAndConstruct<LargeElement>(&log_, "e");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "d", "e"}));
}

// The view reads the list's order itself: after inserts and erases that order differs from
// the slots', and an element behind another base differs from its slot.
TEST_F(ListContainerTest, TheElementViewReadsWhatTheIteratorsRead) {
  // Checked before the first append, while the helper has no entry array yet.
  EXPECT_TRUE(list_.elements().begin() == list_.elements().end());
  list_.AllocateAndConstruct<SmallElement>(&log_, "a");
  list_.AllocateAndConstruct<OffsetElement>(&log_, "b");
  list_.AllocateAndConstruct<LargeElement>(&log_, "c");
  list_.InsertBeforeAndInvalidateAllPointers<OffsetElement>(list_.begin(), 2,
                                                            OffsetElement(&log_, "f"));
  // The order is now f', f', a, b, c, so position 3 is b.
  list_.EraseAndInvalidateAllPointers(list_.IteratorAt(3));
  list_.AllocateAndConstruct<OffsetElement>(&log_, "d");  // into the freed slot

  std::vector<const Element*> iterated;
  for (const Element* element : list_) iterated.push_back(element);
  std::vector<const Element*> viewed;
  for (const Element* element : list_.elements()) viewed.push_back(element);
  EXPECT_EQ(viewed, iterated);
  const auto view = list_.elements();
  ASSERT_EQ(view.size(), list_.size());
  for (size_t i = 0; i < view.size(); ++i) EXPECT_EQ(view[i], list_.ElementAt(i));
  std::vector<std::string> names;
  for (const Element* element : view) names.push_back(element->name());
  // d comes last although it sits in b's old slot: the order follows the appends, not the slots.
  EXPECT_EQ(names, (std::vector<std::string>{"f'", "f'", "a", "c", "d"}));
}

// A copy changed before it joins the list is the source's kind, with the change, and is
// destroyed once; the source is untouched.
TEST_F(ListContainerTest, ACopyChangedBeforeItJoinsTheListKeepsItsKindAndTheChange) {
  list_.AllocateAndConstruct<SmallElement>(&log_, "a");
  const OffsetElement source(&log_, "b");
  OffsetElement* copy =
      list_.AllocateAndCopyFrom(&source, [](OffsetElement& element) { element.tag = 9; });
  // The comparison converts copy to Element*, which moves it past the Mixin part to the address
  // the list gives out.
  EXPECT_EQ(list_.back(), copy);
  EXPECT_EQ(list_.back()->kind(), 3);
  EXPECT_EQ(list_.back()->name(), "b'");
  EXPECT_EQ(copy->tag, 9);
  EXPECT_EQ(source.tag, 7);
  // source is still alive here, so its plain "b" must be missing from the log.
  list_.clear();
  EXPECT_EQ(log_, (std::vector<std::string>{"a", "b'"}));
}

// A run takes fresh slots in a row, in its own chunk when the current one's tail is too short,
// and gives back the room it did not fill: whatever comes before or after it, every element
// keeps a slot of its own, the order is the appends', freed slots still go to single appends,
// and each element is destroyed once.
TEST(ListContainerRunTest, ARunAppendsInOrderIntoRoomOfItsOwn) {
  struct Case {
    const char* name;
    // Single appends made ahead of the run, named b0, b1 and so on.
    size_t before;
    size_t erased;  // from the front, before the run
    // What AppendRun is asked for; filled may be less.
    size_t room;
    size_t filled;
  };
  // The first chunk holds 4.
  const Case kCases[] = {
      {"into an empty list", 0, 0, 3, 3},     {"filling the chunk's tail", 1, 0, 3, 3},
      {"past the chunk's tail", 2, 0, 3, 3},  {"more than a chunk", 0, 0, 9, 9},
      {"with slots freed", 3, 2, 2, 2},       {"using part of its room", 1, 0, 6, 2},
      {"using none of its room", 2, 0, 5, 0},
  };
  // With 4 slots in the first chunk, one append leaves 3, enough for a run of 3. Two appends leave
  // 2, so the run of 3 starts a new chunk of 8. In the case with freed slots the tail is one slot,
  // so the run of 2 moves to a new chunk as well, while the two freed slots wait for the single
  // appends below.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> log;
    {
      ListContainer<Element> list(kMaxAlign, kMaxSize, 4);
      std::vector<std::string> expected;
      for (size_t i = 0; i < c.before; ++i) {
        expected.push_back("b" + std::to_string(i));
        list.AllocateAndConstruct<SmallElement>(&log, expected.back());
      }
      // Kept as bare addresses to compare with later appends. SmallElement has Element as its only
      // base, so its address as an Element is also its slot's.
      std::vector<const void*> freed;
      for (size_t i = 0; i < c.erased; ++i) {
        freed.push_back(list.front());
        list.EraseAndInvalidateAllPointers(list.begin());
        expected.erase(expected.begin());
      }
      {
        // The enclosing block ends the run before anything else is appended: nothing else may
        // change the list while a run is open.
        auto run = list.AppendRun<LargeElement, OffsetElement>(c.room);
        for (size_t i = 0; i < c.filled; ++i) {
          const std::string name = "r" + std::to_string(i);
          // Alternating kinds puts elements with different base offsets side by side, so the run
          // has to record the right base address for each.
          if (i % 2) {
            const OffsetElement source(&log, name);
            run.AppendCopyOf(source, [](OffsetElement& copy) { copy.tag = 9; });
          } else {
            const LargeElement source(&log, name);
            run.AppendCopyOf(source, [](LargeElement& copy) { copy.payload[15] = 1; });
          }
          expected.push_back(name + "'");
        }
      }
      // Freed slots first, then fresh ones after the run's.
      for (auto slot = freed.rbegin(); slot != freed.rend(); ++slot)
        EXPECT_EQ(list.AllocateAndConstruct<SmallElement>(&log, "f"), *slot);
      expected.insert(expected.end(), freed.size(), "f");
      // Goes into the slot after the run's last filled one. Had the run given back too much or too
      // little, the name or slot checks below could show it.
      list.AllocateAndConstruct<LargeElement>(&log, "a");
      expected.push_back("a");

      std::vector<std::string> names;
      std::vector<const void*> slots;
      for (const Element* element : list.elements()) {
        names.push_back(element->name());
        // Casting to void* this way gives the start of the whole object, which is its slot, even
        // where the Element part begins further in.
        slots.push_back(dynamic_cast<const void*>(element));
        // Only the run's elements were changed on the way in, so only they have a changed field to
        // check.
        if (element->name()[0] != 'r') continue;
        if (element->kind() == 3) {
          EXPECT_EQ(static_cast<const OffsetElement*>(element)->tag, 9);
        } else {
          EXPECT_EQ(element->kind(), 2);
          EXPECT_EQ(static_cast<const LargeElement*>(element)->payload[15], 1);
        }
      }
      EXPECT_EQ(names, expected);
      // Once sorted, two elements sharing a slot would stand next to each other.
      std::sort(slots.begin(), slots.end());
      EXPECT_TRUE(std::adjacent_find(slots.begin(), slots.end()) == slots.end());
      EXPECT_EQ(list.size(), expected.size());
      log.clear();  // the sources and the erased
    }
    // Each destroyed once, here.
    EXPECT_EQ(log.size(), c.before - c.erased + c.filled + c.erased + 1);
  }
}

// Freed slots are taken before fresh ones, wherever the next fresh slot is: the middle of a
// chunk or its very end.
TEST(ListContainerSlotReuseTest, AppendsFillFreedSlotsFirstThenFreshOnes) {
  struct Case {
    size_t appended;
    size_t erased;
  };
  // The first chunk holds 4 and the next 8, so 3 appends stop inside the first chunk, 4 at its
  // very end, and 5 or 8 inside the second. The last case frees every slot handed out.
  for (const Case& c : {Case{3, 1}, Case{4, 1}, Case{4, 2}, Case{5, 3}, Case{8, 8}}) {
    SCOPED_TRACE(testing::Message() << c.appended << " appended, " << c.erased << " erased");
    std::vector<std::string> log;
    ListContainer<Element> list(kMaxAlign, kMaxSize, 4);
    std::vector<const void*> freed;
    for (size_t i = 0; i < c.appended; ++i) list.AllocateAndConstruct<SmallElement>(&log, "x");
    for (size_t i = 0; i < c.erased; ++i) {
      freed.push_back(list.front());
      list.EraseAndInvalidateAllPointers(list.begin());
    }
    // Last freed, first reused.
    for (auto slot = freed.rbegin(); slot != freed.rend(); ++slot)
      EXPECT_EQ(list.AllocateAndConstruct<SmallElement>(&log, "y"), *slot);
    // The freed slots are used up by now, so z must get one that none of the erased elements had.
    const Element* fresh = list.AllocateAndConstruct<SmallElement>(&log, "z");
    EXPECT_EQ(std::count(freed.begin(), freed.end(), fresh), 0);
    // Each erased element was replaced by a "y", so only z adds to the count: 5 appended and 3
    // erased gives 5 - 3 + 3 + 1 = 6.
    EXPECT_EQ(list.size(), c.appended + 1);
  }
}

TEST(ListContainerSlotReuseTest, AClearedListAppendsFromTheStartOfItsChunk) {
  std::vector<std::string> log;
  ListContainer<Element> list(kMaxAlign, kMaxSize, 4);
  const Element* first = list.AllocateAndConstruct<SmallElement>(&log, "a");
  list.AllocateAndConstruct<SmallElement>(&log, "b");
  // Frees a's slot, which is also the start of the chunk. If clear left it listed as free, it
  // could be handed out twice: once from that list and once as the chunk's first slot.
  list.EraseAndInvalidateAllPointers(list.begin());
  list.clear();
  EXPECT_EQ(list.AllocateAndConstruct<SmallElement>(&log, "c"), first);
  // On past the chunk's end, which a stale limit would overrun.
  for (int i = 0; i < 8; ++i) list.AllocateAndConstruct<LargeElement>(&log, "d");
  // c and three of the d's fill the chunk of 4; the other five need a new chunk.
  EXPECT_EQ(list.size(), 9u);
  for (const Element* element : list) EXPECT_NE(element->name(), "");
}

// Too big or too aligned for the list's slots: building one would overrun its slot.
class HugeElement : public Element {
 public:
  using Element::Element;
  // Four times as many doubles as LargeElement has, which takes the size past kMaxSize.
  double payload[64] = {};
};
class alignas(4 * kMaxAlign) OveralignedElement : public Element {
 public:
  using Element::Element;
};

using ListContainerDeathTest = ListContainerTest;

TEST_F(ListContainerDeathTest, EveryWayInRefusesAnElementItsSlotsCannotHold) {
  // Gives begin() an element to stand on for the replace case below.
  list_.AllocateAndConstruct<SmallElement>(&log_, "a");
  EXPECT_DEATH(list_.AllocateAndConstruct<HugeElement>(&log_, "b"), "does not fit");
  EXPECT_DEATH(list_.AllocateAndConstruct<OveralignedElement>(&log_, "b"), "does not fit");
  EXPECT_DEATH(list_.ReplaceExistingElement<HugeElement>(list_.begin(), &log_, "b"),
               "does not fit");
  EXPECT_DEATH(list_.InsertBeforeAndInvalidateAllPointers<HugeElement>(list_.begin(), 1,
                                                                       HugeElement(&log_, "b")),
               "does not fit");
  // EXPECT_DEATH runs its statement in a child process, so the list in this one still holds just
  // a.
  EXPECT_EQ(Names(), (std::vector<std::string>{"a"}));
}

TEST_F(ListContainerTest, ReplaceDestroysTheOldElementOnce) {
  list_.AllocateAndConstruct<SmallElement>(&log_, "a");
  list_.AllocateAndConstruct<SmallElement>(&log_, "b");

  auto* replaced = list_.ReplaceExistingElement<OffsetElement>(list_.begin(), &log_, "x");
  EXPECT_EQ(log_, (std::vector<std::string>{"a"}));
  // The cast moves the pointer past Mixin to the Element part, the address that the list has to
  // store after replacing a kind without such an offset.
  EXPECT_EQ(list_.front(), static_cast<Element*>(replaced));
  // x has no prime: it was built in place from the arguments and not copied.
  EXPECT_EQ(Names(), (std::vector<std::string>{"x", "b"}));
}

TEST_F(ListContainerTest, EveryElementIsDestroyedExactlyOnce) {
  {
    // Starting from one slot, ten appends go through chunks of 1, 2, 4 and 8, so clear has several
    // chunks to drop.
    ListContainer<Element> list(kMaxAlign, kMaxSize, 1);
    for (int i = 0; i < 10; ++i) {
      if (i % 2)
        list.AllocateAndConstruct<OffsetElement>(&log_, std::to_string(i));
      else
        list.AllocateAndConstruct<LargeElement>(&log_, std::to_string(i));
    }
    list.EraseAndInvalidateAllPointers(list.IteratorAt(4));
    // Accounts for two names in the log: "n" for the temporary and "n'" for the copy in the list.
    list.InsertBeforeAndInvalidateAllPointers<SmallElement>(list.IteratorAt(2), 1,
                                                            SmallElement(&log_, "n"));
    list.clear();
    EXPECT_TRUE(list.empty());
    // Dies with the list at the end of the block, so the destructor is covered as well as erase
    // and clear.
    list.AllocateAndConstruct<SmallElement>(&log_, "after");
  }
  // The order of destruction does not matter here. A name appearing twice would mean a double
  // destruction, and a missing one a leak.
  std::sort(log_.begin(), log_.end());
  EXPECT_EQ(log_, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
                                            "after", "n", "n'"}));
}

struct Plain {
  virtual ~Plain() = default;
  int value = 5;
};

TEST(ListContainerDefaultInsertTest, InsertsDefaultElementsAtTheFront) {
  // Reserving 0 is allowed: the helper raises it to one slot.
  ListContainer<Plain> list(alignof(Plain), sizeof(Plain), 0);
  list.AllocateAndConstruct<Plain>()->value = 1;
  auto first = list.InsertBeforeAndInvalidateAllPointers<Plain>(list.begin(), 3);
  EXPECT_EQ(first.index(), 0u);
  ASSERT_EQ(list.size(), 4u);
  // 5 is the default value, so these are new elements; the one set to 1 has been pushed to the
  // end.
  EXPECT_EQ(list.ElementAt(0)->value, 5);
  EXPECT_EQ(list.ElementAt(2)->value, 5);
  EXPECT_EQ(list.back()->value, 1);

  const ListContainer<Plain>& const_list = list;
  // An Iterator converts to a ConstIterator and compares equal to the one from the const list.
  ListContainer<Plain>::ConstIterator it = list.begin();
  EXPECT_TRUE(it == const_list.cbegin());
  EXPECT_EQ((*const_list.crbegin())->value, 1);
}

// Told apart by a flag; only the owning kind has anything to destroy.
class Tagged {
 public:
  bool owning = false;

 protected:
  // Protected and not virtual: outside code cannot destroy an element as a Tagged, so a destroyer
  // has to cast to the real type first.
  ~Tagged() = default;
};
class PlainTagged : public Tagged {};
class OwningTagged : public Tagged {
 public:
  OwningTagged() { owning = true; }
  std::string held = std::string(64, 'x');  // on the heap: a missed destruction leaks
};

struct CountingTagDestroyer {
  template <class DerivedElementType>
  static constexpr bool kCanDestroy = true;
  static void Destroy(Tagged* element) {
    // Counted before the flag is looked at, so calls for plain elements show up too.
    ++calls;
    if (element->owning) static_cast<OwningTagged*>(element)->~OwningTagged();
  }
  static inline int calls = 0;
};

TEST(ListContainerDestroyerTest, DestroysNothingUntilAnElementNeedsIt) {
  // The counter is static and would carry over if the test ran again in the same process.
  CountingTagDestroyer::calls = 0;
  {
    ListContainer<Tagged, CountingTagDestroyer> list(alignof(OwningTagged), sizeof(OwningTagged),
                                                     2);
    // PlainTagged is trivially destructible, so the list may drop such elements by erase, clear or
    // replace without a call.
    list.AllocateAndConstruct<PlainTagged>();
    list.AllocateAndConstruct<PlainTagged>();
    list.EraseAndInvalidateAllPointers(list.begin());
    list.clear();
    list.AllocateAndConstruct<PlainTagged>();
    // The plain element replaced goes without a call; from here on the list holds one that needs
    // destroying.
    list.ReplaceExistingElement<OwningTagged>(list.begin());
    EXPECT_EQ(CountingTagDestroyer::calls, 0);

    list.AllocateAndConstruct<PlainTagged>();
    // Position 1 is a plain element, yet erasing it counts as a call: after an owning element has
    // joined, plain ones go through the destroyer as well.
    list.EraseAndInvalidateAllPointers(list.IteratorAt(1));
    list.AllocateAndConstruct<PlainTagged>();
    EXPECT_EQ(CountingTagDestroyer::calls, 1);
  }
  // Both left, the owning one among them.
  EXPECT_EQ(CountingTagDestroyer::calls, 3);
}

}  // namespace
}  // namespace cc
