// A new file made current while the load dialog of the current one is still open (a file
// handed over by another copy, or anything else the dialog's event loop runs): the dialog's
// reader must live on and load what the user chose from it.
#include <gtest/gtest.h>

#include "ReaderTestUtil.h"

namespace vesk {
namespace {

using test::Curves;
using test::MemoryWorld;

std::string Cfg(const char* channel) {
  return std::string("ST,1,1999\n1,1A,0D\n1,") + channel +
         ",A,,V,1,0,0,-32768,32767,1,1,P\n60\n1\n1000,3\n"
         "01/01/2020,00:00:00.000\n01/01/2020,00:00:00.000\nASCII\n1\n";
}

TEST(Workspace, LoadDialogKeepsItsReaderWhenAnotherFileBecomesCurrent) {
  MemoryWorld w;
  w.files.Put("/d/a.cfg", Cfg("VA"));
  w.files.Put("/d/a.dat", "1,0,10\n2,1000,20\n3,2000,30\n");
  w.files.Put("/d/b.cfg", Cfg("VB"));
  w.files.Put("/d/b.dat", "1,0,-1\n2,1000,-2\n3,2000,-3\n");
  ASSERT_NE(w.ws.OpenPath("/d/a.cfg", nullptr), nullptr);

  int dialogs = 0;
  w.ws.loadDialog = [&](LoadDialogModel& d) {
    if (dialogs++ == 0) {
      // While the user looks at a's rows, b replaces a as the current file.
      EXPECT_NE(w.ws.OpenPath("/d/b.cfg", nullptr), nullptr);
    }
    d.SelectAll();
    return d.Accept();
  };
  ASSERT_EQ(w.ws.LoadCurrent(), 1);
  EXPECT_EQ(dialogs, 1);
  auto curves = Curves(w.ws);
  ASSERT_EQ(curves.size(), 1u);
  // What the dialog showed is what was loaded: a's channel and samples.
  EXPECT_EQ(curves[0]->path.str(), "/d/a.cfg");
  ASSERT_EQ(curves[0]->y->samples.size(), 3u);
  EXPECT_FLOAT_EQ(curves[0]->y->samples[0], 10.0f);
  EXPECT_FLOAT_EQ(curves[0]->y->samples[2], 30.0f);

  // b is current now, and its own load reads b.
  ASSERT_NE(w.ws.current(), nullptr);
  EXPECT_EQ(w.ws.current()->path, "/d/b.cfg");
  ASSERT_EQ(w.ws.LoadCurrent(), 1);
  curves = Curves(w.ws);
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_EQ(curves[1]->path.str(), "/d/b.cfg");
  EXPECT_FLOAT_EQ(curves[1]->y->samples[2], -3.0f);
}

}  // namespace
}  // namespace vesk
