#include "settings/forms/dialog_controls.h"

#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QPushButton>
#include <QWidget>

#include "testsupport/qt/application.h"

namespace velmori {
namespace {

// Where a widget begins and ends along the line.
int Start(const QRect& r, Qt::Orientation along) {
  return along == Qt::Horizontal ? r.left() : r.top();
}
int End(const QRect& r, Qt::Orientation along) {
  return along == Qt::Horizontal ? r.right() : r.bottom();
}

// In a window larger than its buttons, the actions stand side by side
// from the start and the way out alone at the far end, in a row and in a
// column alike.
TEST(ButtonLineTest, ActionsFromTheStartAndTheWayOutAtTheFarEnd) {
  TestApplication();
  const struct {
    Qt::Orientation along;
    bool with_actions;
  } cases[] = {
      {Qt::Horizontal, true},
      {Qt::Vertical, true},
      {Qt::Horizontal, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.along == Qt::Horizontal ? "row" : "column")
                                    << (c.with_actions ? " with actions" : " alone"));
    QWidget window;
    const ButtonSpec first{"cmdFirst", "一", ""}, second{"cmdSecond", "二", ""};
    const ButtonLine line = c.with_actions
                                ? MakeButtonLine(&window, {first, second}, kCloseButton, c.along)
                                : MakeButtonLine(&window, {}, kCloseButton, c.along);
    window.setLayout(line.layout);
    window.resize(600, 400);
    window.show();
    line.layout->activate();

    ASSERT_EQ(line.actions.size(), c.with_actions ? 2u : 0u);
    const QRect inside = line.layout->contentsRect();
    EXPECT_EQ(End(line.close->geometry(), c.along), End(inside, c.along));
    if (!c.with_actions) {
      EXPECT_GT(Start(line.close->geometry(), c.along), Start(inside, c.along));
      continue;
    }
    const QRect a = line.actions[0]->geometry(), b = line.actions[1]->geometry();
    EXPECT_EQ(line.actions[0]->objectName(), "cmdFirst");
    EXPECT_EQ(Start(a, c.along), Start(inside, c.along));
    EXPECT_EQ(Start(b, c.along), End(a, c.along) + 1 + line.layout->spacing());
    EXPECT_GT(Start(line.close->geometry(), c.along), End(b, c.along) + 1 + line.layout->spacing());
  }
}

}  // namespace
}  // namespace velmori
