/*
 * Checks Click against a hand-built form, including disabled and missing buttons, and checks that
 * WaitHandlingEvents lets a queued single-shot timer fire.
 */
#include "testsupport/qt/controls.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "testsupport/qt/application.h"
#include "testsupport/qt/events.h"

namespace velmori::test {
namespace {

// At namespace scope because the statement in EXPECT_FATAL_FAILURE cannot refer to local
// variables.
QWidget* form = nullptr;

TEST(ClickTest, PressesTheNamedButtonAndFailsOnAMissingOne) {
  TestApplication();
  auto owner = std::make_unique<QWidget>();
  form = owner.get();
  auto* layout = new QVBoxLayout(form);
  auto* ok = new QPushButton("OK");
  ok->setObjectName("cmdOK");
  layout->addWidget(ok);
  int clicks = 0;
  QObject::connect(ok, &QPushButton::clicked, [&] { ++clicks; });
  Click(form, "cmdOK");
  EXPECT_EQ(clicks, 1);
  ok->setEnabled(false);
  Click(form, "cmdOK");  // as a user's click: nothing on a disabled button
  EXPECT_EQ(clicks, 1);
  // Click's ASSERT_NE fails fatally inside Click; EXPECT_FATAL_FAILURE catches that and checks
  // that the message holds the missing name.
  EXPECT_FATAL_FAILURE(Click(form, "cmdNone"), "cmdNone");
}

TEST(WaitHandlingEventsTest, TimersFireWhileItWaits) {
  TestApplication();
  bool fired = false;
  QTimer::singleShot(20, [&] { fired = true; });
  EXPECT_TRUE(WaitHandlingEvents([&] { return fired; }));
}

}  // namespace
}  // namespace velmori::test
