/*
 * Checks how systemd units are planned for an installation. It covers which path texts may enter a
 * unit, how a folder becomes a unit instance, and how PlanUnits reads the schedule and the outside
 * folders from an in-memory VELMORI.ini. It also checks what DropIns writes and that each refused
 * setting is named in the fault. The installation is a fixed look at /srv/plant owned by
 * 1001:1002.
 */
#include "tools/systemd/units_plan.h"

#include <gtest/gtest.h>

#include <string>

namespace velmori {
namespace {

TEST(PathFormFault, TakesOnlyPathsSystemdReadsAsTheyStand) {
  // A space and multibyte UTF-8 pass because the paths go into units in quotes. "/" alone is also
  // absolute.
  for (const char* ok : {"/srv/raw data", "/srv/日報", "/"}) {
    EXPECT_EQ(PathFormFault("p", ok), "") << ok;
  }
  const struct {
    std::string path;
    const char* why;
  } bad[] = {
      {"srv/raw", "not an absolute path"},
      {"", "not an absolute path"},
      {"/srv/x\nUser=root", "control character"},
      {"/srv/x\tb", "control character"},
      {"/srv/x\"b", "quote"},
      {"/srv/x'b", "quote"},
      {"/srv/x\\nb", "backslash"},
      {"/srv/%n", "specifier"},
      {"/srv/\xff\xfe", "not UTF-8"},
      {"/srv/\xe0\x9b\x9e", "not UTF-8"},  // an overlong form
      {"/srv/\xed\xa0\x80", "not UTF-8"},  // a surrogate
  };
  // Each fault must contain its cause and begin with the `what` it was given, here [File] Dir.
  for (const auto& [path, why] : bad) {
    const std::string fault = PathFormFault("[File] Dir", path);
    EXPECT_NE(fault.find(why), std::string::npos) << fault;
    EXPECT_EQ(fault.find("[File] Dir"), 0u) << fault;
    // The administrator's terminal is shown no byte of it raw.
    EXPECT_EQ(fault.find('\n'), std::string::npos) << fault;
  }
}

TEST(EscapeUnitPath, EscapesAsSystemdEscapeDoes) {
  const struct {
    const char* path;
    const char* instance;
  } cases[] = {
      {"/srv/plant", "srv-plant"},
      {"/srv/my plant", "srv-my\\x20plant"},
      {"/srv//plant/", "srv-plant"},
      {"/", "-"},
      {"/srv/.hidden/a-b.c", "srv-.hidden-a\\x2db.c"},
      {"/.x", "\\x2ex"},
      {"/srv/日", "srv-\\xe6\\x97\\xa5"},
  };
  // "/srv//plant/" is normalised and stripped of its slashes to srv/plant, and "/" strips to
  // nothing, which reads "-". A '-' and a leading '.' become \x2d and \x2e, while a '.' after a
  // slash stays. Each byte of a multibyte character is escaped on its own.
  for (const auto& [path, instance] : cases) EXPECT_EQ(EscapeUnitPath(path), instance) << path;
}

// The fixture's configuration file as 設定 writes it: code page 932 with
// CR LF lines.
std::string Ini(const std::string& minute, const std::string& hour, const std::string& more = "") {
  // Minute and its value are padded with spaces, and Hour appears under both sections. The plan
  // therefore needs the value trimmed before SmallNumber, which takes only one or two digits, and
  // needs the Hour taken from the right section.
  return "[Teiji]\r\nFlg=1\r\nHour=" + hour + "\r\n[Nippou]\r\nHour=1\r\n Minute = " + minute +
         " \r\n" + more;
}

InstallationLook Look(std::string ini) {
  return {.folder = "/srv/plant", .owner = 1001, .group = 1002, .ini = std::move(ini)};
}

TEST(PlanUnits, TakesTheScheduleAndTheFoldersWrittenOutside) {
  InstallationLook look = Look(Ini("7", "6",
                                   "[Printer]\r\nDrv=/srv/pdf/\r\n[File]\r\nDir=/srv/csv\r\n"
                                   "[BackUpDB]\r\nName=/backup/LXData.mdb\r\n"));
  // The relative target is joined to the folder and normalised, so /srv/plant/../raw data gives
  // /srv/raw data. The printer folder loses its trailing slash and the backup database gives
  // /backup, all in the order PlanUnits lists them.
  look.raw_link = "../raw data";
  std::string fault;
  std::optional<UnitsPlan> plan = PlanUnits(look, &fault);
  ASSERT_TRUE(plan) << fault;
  EXPECT_EQ(plan->instance, "srv-plant");
  EXPECT_EQ(plan->hourly_minute, 7);
  EXPECT_EQ(plan->print_hour, 6);
  EXPECT_EQ(plan->writable,
            (std::vector<std::string>{"/srv/raw data", "/srv/pdf", "/srv/csv", "/backup"}));

  // A printer queue, and folders beneath the installation (the CSV folder
  // and the databases by default), need nothing of their own.
  look = Look(Ini("01", "0", "[Printer]\r\nDrv=PDF\r\n[File]\r\nDir=\r\n"));
  // A target beneath the folder, a printer name without a '/' and an empty [File] Dir each add
  // nothing.
  look.raw_link = "/srv/plant/raw";
  ASSERT_TRUE(plan = PlanUnits(look, &fault)) << fault;
  EXPECT_TRUE(plan->writable.empty());
}

TEST(PlanUnits, DropInsSetTheAccountLastAndTheTimesOfTheSettings) {
  InstallationLook look = Look(Ini("07", "18"));
  look.raw_link = "/srv/raw data";
  std::string fault;
  const std::optional<UnitsPlan> plan = PlanUnits(look, &fault);
  ASSERT_TRUE(plan) << fault;
  const std::vector<DropIn> drop_ins = DropIns(*plan);
  // There are six service drop-ins in kServiceUnits order, then the hourly and autoprint timers.
  // Each timer's empty OnCalendar= first clears the template's own times.
  ASSERT_EQ(drop_ins.size(), 8u);
  for (const DropIn& d : drop_ins) {
    if (!d.unit.ends_with(".service")) continue;
    EXPECT_TRUE(d.text.ends_with("ReadWritePaths=\"-/srv/raw data\"\nUser=1001\nGroup=1002\n"))
        << d.unit << ":\n"
        << d.text;
  }
  EXPECT_EQ(drop_ins[6].unit, "velmori-hourly@srv-plant.timer");
  EXPECT_TRUE(drop_ins[6].text.ends_with("[Timer]\nOnCalendar=\nOnCalendar=*:07\n"));
  EXPECT_EQ(drop_ins[7].unit, "velmori-autoprint@srv-plant.timer");
  EXPECT_TRUE(drop_ins[7].text.ends_with("[Timer]\nOnCalendar=\nOnCalendar=*-*-* 18:10\n"));
}

// "99" is tested before SmallNumber, which would refuse it as above 59, so the plan keeps no
// hourly minute and DropIns writes seven drop-ins.
TEST(PlanUnits, MinuteNinetyNineLeavesTheHourlyTimerWithoutDropIn) {
  std::string fault;
  const std::optional<UnitsPlan> plan = PlanUnits(Look(Ini("99", "6")), &fault);
  ASSERT_TRUE(plan) << fault;
  EXPECT_FALSE(plan->hourly_minute);
  for (const DropIn& d : DropIns(*plan)) EXPECT_NE(d.unit, "velmori-hourly@srv-plant.timer");
}

// Each case breaks one setting, and PlanUnits checks the folder, the owner, the minute, the hour
// and then the outside paths, in that order. A missing Minute shows as empty quotes. The link,
// directory, printer and backup paths each carry a quote, a '%' or a backslash.
TEST(PlanUnits, RefusesWhatTheUnitsCouldNotHoldSafely) {
  const struct {
    InstallationLook look;
    const char* why;
  } cases[] = {
      {Look(Ini("60", "6")), "[Nippou] Minute in /srv/plant/VELMORI.ini is \"60\""},
      {Look(Ini("x", "6")), "[Nippou] Minute"},
      {Look("[Teiji]\r\nHour=6\r\n"), "[Nippou] Minute in /srv/plant/VELMORI.ini is \"\""},
      {Look(Ini("07", "24")), "[Teiji] Hour in /srv/plant/VELMORI.ini is \"24\""},
      {Look(Ini("07", "")), "[Teiji] Hour"},
      {{.folder = "/srv/plant", .owner = 0, .ini = Ini("07", "6")}, "belongs to root"},
      {{.folder = "/srv/pl\nant", .owner = 1, .ini = Ini("07", "6")}, "the folder"},
      {{.folder = "/srv/plant",
        .owner = 1,
        .ini = Ini("07", "6"),
        .raw_link = "/srv/raw\"\nUser=root\nExecStartPre=+/bin/sh"},
       "the target of LX_RawData"},
      {Look(Ini("07", "6", "[File]\r\nDir=/srv/csv\"\r\n")), "[File] Dir"},
      {Look(Ini("07", "6", "[Printer]\r\nDrv=/srv/%h/\r\n")), "[Printer] Drv"},
      {Look(Ini("07", "6", "[BackUpDB]\r\nName=/srv/b\\a/LXData.mdb\r\n")),
       "the folder of [BackUpDB] Name"},
  };
  for (const auto& [look, why] : cases) {
    std::string fault;
    EXPECT_FALSE(PlanUnits(look, &fault)) << why;
    EXPECT_NE(fault.find(why), std::string::npos) << fault;
  }
}

}  // namespace
}  // namespace velmori
