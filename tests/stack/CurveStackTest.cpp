/*
 * Tests the curve stack: refusal of duplicate full names with one warning per load, the summary
 * computed on add only when asked, lookup by full name kept in step with add, remove and rename,
 * closing documents before a shown curve leaves, filtered and sorted list rows, and the "not
 * supported" answer of operation slots. Messages are caught by a RecordingMessenger installed
 * through ScopedMessenger for the length of a test, and RecordingHost stands in for the documents
 * that show curves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CurveFixtures.h"
#include "base/Messenger.h"
#include "vesk32/stack/CurveStack.h"

namespace vesk {
namespace {

using test::MakeWave;

// The exact text the stack shows when a curve's full name is already in use.
const std::string kDuplicateText =
    "Quantities that conflict with an existing stack name will not be loaded.\nYou may need to use the "
    "Stack/Delete menu command first.";

// Every curve from Named has the same samples {1, -3, 2}, so only its names set it apart; the
// source is part of the full name, so Named("A", "case2") does not clash with Named("A").
std::unique_ptr<WaveStackObject> Named(const std::string& n1, const std::string& source = "case1") {
  auto w = MakeWave({0, 1, 2}, {1, -3, 2});
  w->SetNames("/d/" + source + ".pl4", source, n1, "", "", "", "WAVE");
  return w;
}

// Records which curves the documents were asked to let go, and checks that each is still alive
// and already off the stack when asked.
struct RecordingHost : CurveDocumentHost {
  // Left null in the destructor test, so the host never calls into a stack that is being
  // destroyed.
  CurveStack* stack = nullptr;
  std::vector<std::string> closed;
  // Keeps name1 of each curve in the order asked, which is what the tests compare.
  void CloseDocumentsUsing(const StackObject& curve) override {
    closed.push_back(curve.name1.str());
    if (stack) {
      // The stack must have taken the curve off before asking, while the curve is still alive to
      // be read here.
      EXPECT_FALSE(stack->Contains(&curve));
    }
  }
};

TEST(CurveStack, RefusesDuplicatesWithOneMessagePerLoad) {
  RecordingMessenger rec;
  ScopedMessenger scope(rec);
  CurveStack stack;
  // BeginLoad opens a load; the duplicate warning is shown at most once between two calls.
  stack.BeginLoad();
  EXPECT_TRUE(stack.AddCurve(Named("A"), true));
  EXPECT_TRUE(stack.AddCurve(Named("B"), true));
  EXPECT_TRUE(stack.AddCurve(Named("A", "case2"), true));  // another source: another name
  EXPECT_FALSE(stack.AddCurve(Named("A"), true));
  // A second refusal in the same load adds no message, which is why only one is expected below.
  EXPECT_FALSE(stack.AddCurve(Named("B"), true));
  ASSERT_EQ(rec.messages.size(), 1u);
  EXPECT_EQ(rec.messages[0].text, kDuplicateText);
  EXPECT_EQ(rec.messages[0].caption, "VESK");
  EXPECT_EQ(rec.messages[0].icon, MessageIcon::Exclamation);
  EXPECT_TRUE(stack.WarnedDuplicate());

  stack.BeginLoad();  // the next load warns again, once
  EXPECT_FALSE(stack.AddCurve(Named("A"), true));
  EXPECT_FALSE(stack.AddCurve(Named("A"), true));
  // Two refusals in the new load add just one message, bringing the total to two.
  EXPECT_EQ(rec.messages.size(), 2u);

  // Refused curves are not kept: the stack holds the three accepted ones in the order they were
  // added.
  auto names = stack.Snapshot();
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0]->name1.str(), "A");
  EXPECT_EQ(names[1]->name1.str(), "B");
  EXPECT_EQ(names[2]->source.str(), "case2");
}

TEST(CurveStack, AddComputesTheSummaryOnlyWhenAsked) {
  CurveStack stack;
  auto a = Named("A");
  // The summary is cleared first so the test can see whether AddCurve computes it.
  a->summary.reset();
  auto* pa = a.get();
  stack.AddCurve(std::move(a), false);
  EXPECT_EQ(pa->summary, nullptr);
  auto b = Named("B");
  b->summary.reset();
  auto* pb = b.get();
  stack.AddCurve(std::move(b), true);
  // Max 2 and min -3 come from the Y samples {1, -3, 2} that Named gives.
  ASSERT_NE(pb->Summary(), nullptr);
  EXPECT_FLOAT_EQ(float(pb->Summary()->max), 2.0f);
  EXPECT_FLOAT_EQ(float(pb->Summary()->min), -3.0f);
}

TEST(CurveStack, FindByFullName) {
  CurveStack stack;
  stack.AddCurve(Named("A"));
  stack.AddCurve(Named("B"));
  // The full name is built from name1, three empty names, the source and the type; the file path
  // given to SetNames does not enter it.
  const std::string full = StackObject::BuildFullName("B", "", "", "", "case1", "WAVE");
  StackObject* found = stack.FindByFullName(full);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->name1.str(), "B");
  // Looking up by the curve's own stored full name finds the same object.
  EXPECT_EQ(stack.FindByFullName(found->fullName.handle()), found);
  EXPECT_EQ(stack.FindByFullName(StackObject::BuildFullName("C", "", "", "", "case1", "WAVE")), nullptr);
}

// The name index follows every change of the stack: a removed name can come back, a renamed
// curve is found under its new name only, and a duplicate is still refused among many curves.
TEST(CurveStack, NameIndexFollowsAddRemoveAndRename) {
  RecordingMessenger rec;
  ScopedMessenger scope(rec);
  CurveStack stack;
  auto full = [](const std::string& n1) {
    return StackObject::BuildFullName(n1, "", "", "", "case1", "WAVE");
  };
  // Names c0 to c1999 are all accepted; the first and last are then refused as duplicates and the
  // count stays 2000.
  for (int i = 0; i < 2000; ++i) ASSERT_TRUE(stack.AddCurve(Named("c" + std::to_string(i)), false));
  EXPECT_FALSE(stack.AddCurve(Named("c1999"), false));
  EXPECT_FALSE(stack.AddCurve(Named("c0"), false));
  EXPECT_EQ(stack.size(), 2000u);

  StackObject* c7 = stack.FindByFullName(full("c7"));
  ASSERT_NE(c7, nullptr);
  EXPECT_TRUE(stack.Contains(c7));
  // RemoveCurve deletes c7, so below it is only compared as a pointer.
  EXPECT_TRUE(stack.RemoveCurve(c7));
  EXPECT_EQ(stack.FindByFullName(full("c7")), nullptr);
  EXPECT_FALSE(stack.Contains(c7));
  ASSERT_TRUE(stack.AddCurve(Named("c7"), false));  // the name is free again
  // The re-added curve goes to the end of the stack and the index points at it.
  EXPECT_EQ(stack.at(stack.size() - 1), stack.FindByFullName(full("c7")));

  StackObject* c8 = stack.FindByFullName(full("c8"));
  ASSERT_NE(c8, nullptr);
  c8->SetNames("/d/case1.pl4", "case1", "renamed", "", "", "", "WAVE");
  // Reindex moves c8 in the index from its old full name to the one SetNames just gave it.
  EXPECT_TRUE(stack.Reindex(c8));
  EXPECT_EQ(stack.FindByFullName(full("renamed")), c8);
  EXPECT_EQ(stack.FindByFullName(full("c8")), nullptr);
  ASSERT_TRUE(stack.AddCurve(Named("c8"), false));  // the old name is free
  EXPECT_FALSE(stack.AddCurve(Named("renamed"), false));

  // A rename onto a name in use is refused; the curve stays found under the name it had.
  StackObject* c9 = stack.FindByFullName(full("c9"));
  c9->SetNames("/d/case1.pl4", "case1", "c10", "", "", "", "WAVE");
  EXPECT_FALSE(stack.Reindex(c9));
  // The lookup of c10 still returns the curve that holds that name, not c9.
  EXPECT_NE(stack.FindByFullName(full("c10")), c9);
  auto loose = Named("loose");
  // A curve that is not on the stack cannot be reindexed.
  EXPECT_FALSE(stack.Reindex(loose.get()));

  // A curve renamed without Reindex is never returned for the name it gave up, and still leaves.
  StackObject* c11 = stack.FindByFullName(full("c11"));
  c11->SetNames("/d/case1.pl4", "case1", "quiet", "", "", "", "WAVE");
  EXPECT_EQ(stack.FindByFullName(full("c11")), nullptr);
  ASSERT_TRUE(stack.AddCurve(Named("c11"), false));
  EXPECT_NE(stack.FindByFullName(full("c11")), c11);
  // The stale curve is still removed by pointer, and the new c11 keeps its name in the index.
  EXPECT_TRUE(stack.RemoveCurve(c11));
  EXPECT_FALSE(stack.Contains(c11));
  EXPECT_NE(stack.FindByFullName(full("c11")), nullptr);
}

TEST(CurveStack, RemoveClosesDocumentsBeforeDeleting) {
  RecordingHost host;
  CurveStack stack(&host);
  // Set after construction so CloseDocumentsUsing can check that each curve is already off the
  // stack.
  host.stack = &stack;
  stack.AddCurve(Named("shown"));
  stack.AddCurve(Named("hidden"));
  StackObject* shown = stack.FindByFullName(StackObject::BuildFullName("shown", "", "", "", "case1", "WAVE"));
  StackObject* hidden =
      stack.FindByFullName(StackObject::BuildFullName("hidden", "", "", "", "case1", "WAVE"));
  ASSERT_NE(shown, nullptr);
  // A graphRefCount above zero marks the curve as shown, which is what makes RemoveCurve ask the
  // host.
  shown->graphRefCount = 1;

  EXPECT_TRUE(stack.RemoveCurve(shown));
  EXPECT_EQ(host.closed, std::vector<std::string>{"shown"});
  EXPECT_FALSE(stack.RemoveCurve(shown));  // no longer on the stack

  EXPECT_TRUE(stack.RemoveCurve(hidden));  // shown nowhere: no document is asked
  EXPECT_EQ(host.closed.size(), 1u);
  EXPECT_TRUE(stack.empty());

  auto loose = Named("loose");
  // A curve never added is refused and stays owned by its unique_ptr.
  EXPECT_FALSE(stack.RemoveCurve(loose.get()));
}

TEST(CurveStack, DestructorClosesDocumentsOfEveryShownCurve) {
  RecordingHost host;
  {
    CurveStack stack(&host);
    stack.AddCurve(Named("A"));
    stack.AddCurve(Named("B"));
    stack.AddCurve(Named("C"));
    for (StackObject* c : stack.Snapshot())
      if (c->name1.str() != "B") c->graphRefCount = 2;
  }
  // Leaving the scope destroys the stack, which asks the host about A and C, in stack order, and
  // not about B.
  EXPECT_EQ(host.closed, (std::vector<std::string>{"A", "C"}));
}

TEST(CurveStack, ListRowsAreFilteredAndSorted) {
  CurveStack stack;
  stack.AddCurve(Named("beta"));
  stack.AddCurve(Named("Alpha"));
  auto spec = test::MakeSpectrum({0, 60}, {1, 2});
  spec->SetNames("", "case1", "aaa", "", "", "", "SPEC");
  stack.AddCurve(std::move(spec));
  auto amps = MakeWave({0, 1}, {1, 2}, kQtyCurrent);
  amps->SetNames("", "case1", "Gamma", "", "", "", "WAVE");
  stack.AddCurve(std::move(amps));
  // Type 0 and quantity 0 filter nothing; rows are sorted by name1 without regard to case, as aaa,
  // Alpha, beta, Gamma shows, and the scan filter gives no rows since no scan curve was added.
  struct Case {
    std::uint32_t type;
    std::uint16_t quantity;
    std::vector<std::string> first;
  } cases[] = {{0, 0, {"aaa", "Alpha", "beta", "Gamma"}},
               {kTypeWave, 0, {"Alpha", "beta", "Gamma"}},
               {kTypeWave, kQtyCurrent, {"Gamma"}},
               {kTypeScan, 0, {}}};
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (const auto& r : StackListRows(stack, c.type, c.quantity)) {
      // Each row's text is the curve's own DescribeRow(true).
      EXPECT_EQ(r.text, r.curve->DescribeRow(true));
      got.push_back(r.curve->name1.str());
    }
    EXPECT_EQ(got, c.first) << c.type;
  }
}

TEST(StackObjectSlots, UnsupportedSlotsTellTheUserAndReturnNull) {
  RecordingMessenger rec;
  ScopedMessenger scope(rec);
  auto w = MakeWave({0, 1, 2}, {1, 2, 3});
  auto s = test::MakeSpectrum({0, 60}, {1, 2});
  auto xy = std::make_unique<XYStackObject>(3, false);
  const std::string text = "Requested operation not supported for this object type.";
  struct Case {
    const char* what;
    std::unique_ptr<StackObject> result;
  };
  std::vector<Case> cases;
  cases.push_back({"wave Cum Prob", w->CumProb()});
  cases.push_back({"spectrum Power", s->Power(*w)});
  cases.push_back({"spectrum Integrate", s->Integrate()});
  cases.push_back({"spectrum XYCombine", s->XYCombine(*w)});
  cases.push_back({"xy Energy", xy->Energy(*w)});
  cases.push_back({"xy ISquaredT", xy->ISquaredT()});
  cases.push_back({"scan Integrate", ScanStackObject().Integrate()});
  for (const auto& c : cases) EXPECT_EQ(c.result, nullptr) << c.what;
  // Each call must both return null and add one message, so messages and cases match in count.
  ASSERT_EQ(rec.messages.size(), cases.size());
  for (const auto& m : rec.messages) {
    EXPECT_EQ(m.text, text);
    EXPECT_EQ(m.caption, "VESK");
    EXPECT_EQ(m.icon, MessageIcon::Exclamation);
  }
}

// The element-wise slots live in the plotable base; a class that does not say how its values
// combine must keep the "not supported" answer rather than compute with them.
TEST(StackObjectSlots, ElementwiseSlotsNeedTheClassToOptIn) {
  RecordingMessenger rec;
  ScopedMessenger scope(rec);
  // Bare overrides ComputeSummary alone, so the element-wise slots keep the base behaviour.
  struct Bare : PlotableStackObject {
    void ComputeSummary() override {}
  };
  Bare bare;
  // Three points give the slots data to compute with, so a null result comes from the refusal and
  // not from an empty curve.
  bare.Resize(3);
  auto w = MakeWave({0, 1, 2}, {1, 2, 3});
  EXPECT_EQ(bare.Add(w.get(), true, 0), nullptr);
  // Null operands and any flag or factor get the same refusal, one message per call, four in all.
  EXPECT_EQ(bare.Multiply(nullptr, false, 2), nullptr);
  EXPECT_EQ(bare.Negate(), nullptr);
  EXPECT_EQ(bare.PwrdBRatio(nullptr, 1), nullptr);
  EXPECT_EQ(rec.Texts(),
            std::vector<std::string>(4, "Requested operation not supported for this object type."));
}

}  // namespace
}  // namespace vesk
