#include "settings/initial_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/cp932.h"
#include "settings/testing/recording_config_file.h"
#include "settings/testing/written_keys.h"
#include "testsupport/scripted_messages.h"
#include "testsupport/temp_install.h"

namespace velmori {
namespace {

using Writes = test::ConfigWrites;

using test::FileOf;
using test::KeysOf;
using test::WrittenFor;

std::vector<std::string> TableKeys() { return test::TableKeys(InitialSettingsKeys()); }

// Lines joined with CR LF, in code page 932, as the file holds them.
std::string FileText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return Utf8ToCp932(text);
}

class InitialSettingsTest : public ::testing::Test {
 protected:
  void Load() { LoadInitialSettings(state_, file_, {19200, 14400}); }
  bool Register() {
    return RegisterInitialSettings(state_, file_, seam_, session_, install_.folder());
  }
  std::string Ini() const { return install_.Read("VELMORI.ini"); }
  void SetIni(std::initializer_list<std::string> lines) {
    install_.Write("VELMORI.ini", FileText(lines));
  }
  // `lines` and every key of the table they lack (test::WithEveryKey).
  void SetIniWithEveryKey(const std::vector<std::string>& lines) {
    InitialSettingsState fresh;
    test::RecordingConfigFile empty;
    std::filesystem::remove(install_.Path("VELMORI.ini"));
    LoadInitialSettings(fresh, empty, {});
    install_.Write("VELMORI.ini",
                   FileText(test::WithEveryKey(lines, InitialSettingsKeys(), fresh)));
  }

  test::TempInstall install_;
  test::RecordingConfigFile file_;
  ScriptedMessages seam_;
  SettingsSession session_;
  InitialSettingsState state_;
};

TEST_F(InitialSettingsTest, AnEmptyProfileShowsTheDefaults) {
  Load();
  // Every row read once, in table order; the mode before the path, which
  // it decides whether to show.
  EXPECT_EQ(file_.reads, TableKeys());
  const std::vector<std::string> keys = TableKeys();
  EXPECT_LT(std::ranges::find(keys, "[SERVER] FLG"), std::ranges::find(keys, "[DB] NAME"));
  const InitialSettingsState& s = state_;
  EXPECT_FALSE(s.keep_five_minute_data || s.aggregate_to_now || s.digit_grouping ||
               s.resize_window || s.editable_daily || s.editable_monthly || s.editable_yearly ||
               s.always_on_top || s.client_mode);
  EXPECT_TRUE(s.western_calendar);
  for (const std::string* empty :
       {&s.title, &s.password, &s.window_left, &s.window_top, &s.window_height, &s.window_width,
        &s.node_name, &s.server_db_path, &s.server_user}) {
    EXPECT_EQ(*empty, "");
  }
  EXPECT_EQ(s.daily_start_hour.Text(), "1");
  EXPECT_EQ(s.monthly_start_day.Text(), "1");
  EXPECT_EQ(s.yearly_start_month.Text(), "1");
  EXPECT_EQ(s.opc_server, "SV.OPCDAServer.1");
  EXPECT_EQ(s.excel_file, "Format.xls");
  EXPECT_EQ(s.odbc_name, "LXDATA");
  EXPECT_EQ(s.font_name, "ＭＳ Ｐゴシック");
  EXPECT_EQ(s.font_bold, "FALSE");
  EXPECT_EQ(s.font_italic, "FALSE");
  EXPECT_EQ(s.font_size, "12");
  EXPECT_EQ(s.background_colour, kButtonFaceColour);
  EXPECT_EQ(s.heading_cell_width, "820");
  EXPECT_EQ(s.data_cell_width, "1500");
  EXPECT_EQ(s.screen_width, "19200");
  EXPECT_EQ(s.screen_height, "14400");
  EXPECT_TRUE(file_.writes.empty());
  EXPECT_TRUE(seam_.asked().empty());
  EXPECT_FALSE(std::filesystem::exists(install_.Path("VELMORI.ini")));
}

// On a fresh installation the disabled, empty position and size boxes do
// not block the registration; every key is written, in order, with a value
// the batch programs can read.
TEST_F(InitialSettingsTest, RegisteringAnEmptyProfileWritesEveryKeyInOrder) {
  Load();
  seam_.Answer(MsgResult::kYes);
  ASSERT_TRUE(Register());
  EXPECT_EQ(seam_.texts(), (std::vector<std::string>{"設定内容を登録します。よろしいですか？"}));
  EXPECT_EQ(seam_.asked()[0].title, "確認");
  // Every row written once, in table order, each with what the batch
  // programs and the report screens read of a fresh installation.
  EXPECT_EQ(KeysOf(file_.writes), TableKeys());
  const Writes fresh = {{"[5MIN] FLG", "0"},
                        {"[GEN] FLG", "0"},
                        {"[Title] Name", ""},
                        {"[PassWord] Name", ""},
                        {"[Mode] Year", "1"},
                        {"[Keta] Flg", "0"},
                        {"[Nippou] Hour", "1"},
                        {"[Geppou] Day", "1"},
                        {"[Nenpou] Month", "1"},
                        {"[Size] Flg", "0"},
                        {"[Hozon] Nippou", "0"},
                        {"[Hozon] Geppou", "0"},
                        {"[Hozon] Nenpou", "0"},
                        {"[Size] X", ""},
                        {"[Size] Y", ""},
                        {"[Size] Height", ""},
                        {"[Size] Width", ""},
                        {"[Node] Name", ""},
                        {"[OPC] ServerName", "SV.OPCDAServer.1"},
                        {"[EXCEL] FileName", "Format.xls"},
                        {"[ODBC] Name", "LXDATA"},
                        {"[Font] Name", "ＭＳ Ｐゴシック"},
                        {"[Font] Bold", "FALSE"},
                        {"[Font] Italic", "FALSE"},
                        {"[Font] Size", "12"},
                        {"[Window] Color", "-2147483633"},
                        {"[Size] GridLeftWidth", "820"},
                        {"[Size] GridCellWidth", "1500"},
                        {"[Mode] ZFlg", "0"},
                        {"[SERVER] FLG", "0"},
                        {"[DB] NAME", ""},
                        {"[USER] NAME", ""}};
  for (const auto& [key, value] : fresh) EXPECT_EQ(WrittenFor(file_.writes, key), value) << key;
  // The file holds them as written: each section where its first key was
  // written.
  EXPECT_EQ(Ini(), FileText(FileOf(file_.writes)));
  // The face name in the file's own bytes.
  EXPECT_NE(Ini().find("Name=\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e\r\n"),
            std::string::npos);
  EXPECT_FALSE(session_.ClientMode);
  EXPECT_EQ(session_.MasterDbPath.name(),
            (install_.folder() / "LX_DataBase" / "Velmori.mdb").string());
  EXPECT_EQ(session_.DataDbPath.name(),
            (install_.folder() / "LX_DataBase" / "LXData.mdb").string());
}

// Every key holds a value other than its default; registering what was
// shown gives the file back byte for byte, its other lines untouched.
TEST_F(InitialSettingsTest, AFullProfileRoundTrips) {
  SetIniWithEveryKey({"; 第一工場",
                      "[5MIN]",
                      "FLG=1",
                      "[GEN]",
                      "FLG=1",
                      "[Title]",
                      "Name=第一工場エネルギー監視",
                      "[PassWord]",
                      "Name=20240105",
                      "[Mode]",
                      "Year=0",
                      "ZFlg=1",
                      "[Keta]",
                      "Flg=1",
                      "[Nippou]",
                      "Hour=8",
                      "Teiji=1",
                      "[Geppou]",
                      "Day=21",
                      "[Nenpou]",
                      "Month=4",
                      "[Size]",
                      "Flg=1",
                      "X=120",
                      "Y=240",
                      "Height=9000",
                      "Width=12000",
                      "GridLeftWidth=1000",
                      "GridCellWidth=1780",
                      "[Hozon]",
                      "Nippou=1",
                      "Geppou=1",
                      "Nenpou=1",
                      "[Node]",
                      "Name=PLANT-PC",
                      "[OPC]",
                      "ServerName=opc.tcp://plant:4840",
                      "[EXCEL]",
                      "FileName=Plant.xls",
                      "[ODBC]",
                      "Name=PLANTDB",
                      "[Font]",
                      "Name=IPAexゴシック",
                      "Bold=True",
                      "Italic=False",
                      "Size=14",
                      "[Window]",
                      "Color=12632256",
                      "[SERVER]",
                      "FLG=1",
                      "[DB]",
                      "Name=/srv/plant/LX_DataBase/Velmori.mdb",
                      "Hozon=5",
                      "[USER]",
                      "NAME=operator"});
  const std::string before = Ini();
  Load();
  EXPECT_EQ(file_.reads, TableKeys());  // [DB] NAME too: read in client mode
  const InitialSettingsState& s = state_;
  EXPECT_TRUE(s.keep_five_minute_data && s.aggregate_to_now && s.digit_grouping &&
              s.resize_window && s.editable_daily && s.editable_monthly && s.editable_yearly &&
              s.always_on_top && s.client_mode);
  EXPECT_FALSE(s.western_calendar);
  EXPECT_EQ(s.title, "第一工場エネルギー監視");
  EXPECT_EQ(s.password, "20240105");
  EXPECT_EQ(s.daily_start_hour.Text(), "8");
  EXPECT_EQ(s.monthly_start_day.Text(), "21");
  EXPECT_EQ(s.yearly_start_month.Text(), "4");
  EXPECT_EQ(s.window_height, "9000");
  EXPECT_EQ(s.font_name, "IPAexゴシック");
  EXPECT_EQ(s.font_bold, "True");
  EXPECT_EQ(s.background_colour, 12632256);
  EXPECT_EQ(s.server_db_path, "/srv/plant/LX_DataBase/Velmori.mdb");

  seam_.Answer(MsgResult::kYes);
  ASSERT_TRUE(Register());
  EXPECT_EQ(KeysOf(file_.writes), TableKeys());
  EXPECT_EQ(Ini(), before);
  EXPECT_TRUE(session_.ClientMode);
  EXPECT_EQ(session_.MasterDbPath.name(), "/srv/plant/LX_DataBase/Velmori.mdb");
  EXPECT_EQ(session_.DataDbPath.name(), "/srv/plant/LX_DataBase/LXData.mdb");
}

// What a stored text shows as, seen in what an unchanged registration
// would write back.
TEST_F(InitialSettingsTest, StoredTextsAndWhatIsWrittenBack) {
  const struct {
    const char* section;
    const char* key;
    const char* stored;
    const char* written;
  } cases[] = {
      {"Mode", "Year", "2", "1"},
      {"Mode", "Year", "0", "0"},
      {"Mode", "Year", "", "1"},
      {"5MIN", "FLG", "2", "0"},
      {"5MIN", "FLG", "01", "0"},
      {"Keta", "Flg", "1", "1"},
      {"SERVER", "FLG", "2", "0"},
      {"SERVER", "FLG", "0", "0"},
      {"Font", "Size", "10.5", "10"},
      {"Font", "Size", "11.5", "12"},
      {"Font", "Size", "big", "12"},
      {"Font", "Bold", "", "FALSE"},
      {"Size", "GridLeftWidth", "", "820"},
      {"Size", "GridLeftWidth", "900.5", "900"},
      {"Size", "GridCellWidth", "x", "1500"},
      {"Window", "Color", "", "-2147483633"},
      {"Window", "Color", "255", "255"},
      {"Window", "Color", "4294967295", "-2147483633"},
      {"OPC", "ServerName", "", "SV.OPCDAServer.1"},
      {"EXCEL", "FileName", "", "Format.xls"},
      {"ODBC", "Name", "", "LXDATA"},
      {"Nippou", "Hour", "24", "24"},
      {"Geppou", "Day", "25", "25"},
      {"Nenpou", "Month", "12", "12"},
      {"Title", "Name", " 工場 ", "工場"},  // the file keeps no blanks around a value
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " " + c.key + " '" + c.stored + "'");
    SetIni({std::string("[") + c.section + "]", std::string(c.key) + "=" + c.stored});
    Load();
    std::string written = "?";
    for (const KeyRow<InitialSettingsState>& row : InitialSettingsKeys()) {
      if (row.Section() == c.section && row.Key() == c.key) {
        written = WrittenText(row, state_);
      }
    }
    EXPECT_EQ(written, c.written);
  }
}

TEST_F(InitialSettingsTest, EmptiedCellWidthsAreWrittenAsTheirOwnDefaults) {
  Load();
  state_.heading_cell_width.clear();
  state_.data_cell_width.clear();
  seam_.Answer(MsgResult::kYes);
  ASSERT_TRUE(Register());
  EXPECT_EQ(WrittenFor(file_.writes, "[Size] GridLeftWidth"), "1000");
  EXPECT_EQ(WrittenFor(file_.writes, "[Size] GridCellWidth"), "1780");
}

TEST_F(InitialSettingsTest, PositionAndSizeBoxesMustHoldNumbers) {
  const std::string fixed = "設定内容に問題があります。 ｴﾗｰ番号 ";
  const struct {
    bool enabled;
    std::vector<std::string> boxes;  // X, Y, Height, Width
    std::string notice;              // "" when the registration goes on
  } cases[] = {
      {true, {"", "", "", ""}, fixed + " 13:Type mismatch"},
      {true, {"0", "0", "11520", "15360"}, ""},
      {true, {"12a", "0", "0", "0"}, fixed + " 13:Type mismatch"},
      {true, {"0", "0", "0", "99999999999"}, fixed + " 6:Overflow"},
      {true, {"0", "2147483648", "0", ""}, fixed + " 6:Overflow"},  // the first failing box
      {false, {"", "", "", ""}, ""},                                // disabled and empty: not set
      {false, {"100", "", "", ""}, ""},
      {false, {"", "abc", "", ""}, fixed + " 13:Type mismatch"},  // disabled, but not empty
      {false, {"0", "0", "0", "99999999999"}, fixed + " 6:Overflow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.enabled ? "enabled " : "disabled ") + c.boxes[0] + "," + c.boxes[1] +
                 "," + c.boxes[2] + "," + c.boxes[3]);
    Load();
    seam_.Clear();
    file_.writes.clear();
    state_.resize_window = c.enabled;
    state_.window_left = c.boxes[0];
    state_.window_top = c.boxes[1];
    state_.window_height = c.boxes[2];
    state_.window_width = c.boxes[3];
    if (c.notice.empty()) {
      seam_.Answer(MsgResult::kYes);
      EXPECT_TRUE(Register());
      EXPECT_EQ(KeysOf(file_.writes), TableKeys());
    } else {
      EXPECT_FALSE(Register());
      EXPECT_EQ(seam_.texts(), (std::vector<std::string>{c.notice}));
      EXPECT_EQ(seam_.asked()[0].buttons, MsgButtons::kOk);
      EXPECT_EQ(seam_.asked()[0].title, "確認");
      EXPECT_TRUE(file_.writes.empty());
    }
  }
}

TEST_F(InitialSettingsTest, NothingIsWrittenUnlessConfirmed) {
  SetIni({"[SERVER]", "FLG=0", "[5MIN]", "FLG=0"});
  const std::string before = Ini();
  Load();
  // A client without the server's database: the notice only.
  state_.client_mode = true;
  state_.keep_five_minute_data = true;
  EXPECT_FALSE(Register());
  EXPECT_EQ(
      seam_.texts(),
      (std::vector<std::string>{"クライアントで運用する場合はサーバー側のDBを指定して下さい。"}));
  // No to the question.
  state_.client_mode = false;
  seam_.Answer(MsgResult::kNo);
  EXPECT_FALSE(Register());
  EXPECT_TRUE(seam_.done());
  EXPECT_TRUE(file_.writes.empty());
  EXPECT_EQ(Ini(), before);
  EXPECT_EQ(session_.MasterDbPath.name(), "");  // the session is not touched either
}

TEST_F(InitialSettingsTest, TheModeSwitchTakesEffectAtOnce) {
  Load();
  state_.client_mode = true;
  state_.server_db_path = "/srv/plant/db/Master.mdb";
  seam_.Answer(MsgResult::kYes);
  ASSERT_TRUE(Register());
  EXPECT_TRUE(session_.ClientMode);
  EXPECT_EQ(session_.MasterDbPath.name(), "/srv/plant/db/Master.mdb");
  EXPECT_EQ(session_.DataDbPath.name(), "/srv/plant/db/LXData.mdb");
  InitialSettingsState reread;
  test::RecordingConfigFile file;
  LoadInitialSettings(reread, file, {});
  EXPECT_TRUE(reread.client_mode);
  EXPECT_EQ(reread.server_db_path, "/srv/plant/db/Master.mdb");

  // Back to server: the path stays in the (disabled) box, the key is
  // emptied, and the paths point into the program folder again.
  file_.writes.clear();
  state_.client_mode = false;
  seam_.Answer(MsgResult::kYes);
  ASSERT_TRUE(Register());
  EXPECT_EQ(state_.server_db_path, "/srv/plant/db/Master.mdb");
  EXPECT_FALSE(session_.ClientMode);
  EXPECT_EQ(session_.MasterDbPath.name(),
            (install_.folder() / "LX_DataBase" / "Velmori.mdb").string());
  EXPECT_EQ(session_.DataDbPath.name(),
            (install_.folder() / "LX_DataBase" / "LXData.mdb").string());
  EXPECT_EQ(WrittenFor(file_.writes, "[SERVER] FLG"), "0");
  EXPECT_EQ(WrittenFor(file_.writes, "[DB] NAME"), "");
}

// A database server's URI in [DB] Name is both databases of the server PC
// and of its clients: server mode shows and keeps it (a file is shown and
// kept in client mode only), the session works on it in either mode, and
// one that carries a password is refused before the question.
TEST_F(InitialSettingsTest, AServersUriInEitherMode) {
  const std::string uri = "postgresql://velmori@plant-db:5432/velmori?sslmode=require";
  for (const bool client : {false, true}) {
    SCOPED_TRACE(client ? "client" : "server");
    SetIni({"[SERVER]", std::string("FLG=") + (client ? "1" : "0"), "[DB]", "NAME=" + uri});
    Load();
    EXPECT_EQ(state_.client_mode, client);
    EXPECT_EQ(state_.server_db_path, uri);
    file_.writes.clear();
    seam_.Answer(MsgResult::kYes);
    ASSERT_TRUE(Register());
    EXPECT_EQ(WrittenFor(file_.writes, "[DB] NAME"), uri);
    EXPECT_EQ(session_.ClientMode, client);
    EXPECT_EQ(session_.MasterDbPath.name(), uri);
    EXPECT_EQ(session_.DataDbPath.name(), uri);
  }
  // A file on a server is not shown, and emptied, as ever.
  SetIni({"[SERVER]", "FLG=0", "[DB]", "NAME=/srv/plant/Velmori.mdb"});
  Load();
  EXPECT_EQ(state_.server_db_path, "");

  // So is libpq's keyword=value text, which is not shown at all.
  for (const char* name : {"postgresql://velmori:s3cret@plant-db/velmori",
                           "postgresql://velmori@plant-db?dbname=velmori&password=s3cret@x",
                           "host=plant-db user=velmori password=s3cret dbname=velmori",
                           "dbname = velmori host = plant-db"}) {
    for (const bool client : {false, true}) {
      SCOPED_TRACE(std::string(name) + (client ? " client" : " server"));
      seam_.Clear();
      file_.writes.clear();
      state_.client_mode = client;
      state_.server_db_path = name;
      EXPECT_FALSE(Register());
      ASSERT_EQ(seam_.texts().size(), 1u);
      EXPECT_EQ(seam_.texts()[0].rfind("設定内容に問題があります。 ｴﾗｰ番号  3024:", 0), 0u)
          << seam_.texts()[0];
      EXPECT_EQ(seam_.texts()[0].find("s3cret"), std::string::npos);
      EXPECT_EQ(seam_.texts()[0].find("plant-db"), std::string::npos);
      EXPECT_TRUE(file_.writes.empty());
    }
  }
}

// A server on another computer is reached as the URI says: without
// sslmode (or with prefer or allow) libpq would fall back to clear text
// unnoticed, so the choice is refused until the URI says what it means.
TEST_F(InitialSettingsTest, AServerElsewhereNeedsTheUriToSayHowItIsReached) {
  const struct {
    std::string uri;
    bool taken;
  } cases[] = {
      {"postgresql://velmori@plant-db:5432/velmori", false},
      {"postgresql://velmori@plant-db:5432/velmori?sslmode=prefer", false},
      {"postgresql://velmori@127.0.0.1,plant-db/velmori?sslmode=allow", false},
      {"postgresql://velmori@plant-db/velmori?sslmode=verify-full&sslrootcert=/etc/velmori/"
       "root.crt",
       true},
      {"postgresql://velmori@plant-db/velmori?sslmode=require", true},
      {"postgresql://velmori@plant-db/velmori?sslmode=disable", true},
      {"postgresql://velmori@localhost/velmori", true},
      {"postgresql://velmori@127.0.0.1:5432,[::1]:5433/velmori", true},
      {"postgresql://velmori@%2Fvar%2Frun%2Fpostgresql/velmori", true},
      {"postgresql:///velmori", true},
  };
  SetIni({"[SERVER]", "FLG=0"});
  Load();
  for (const auto& c : cases) {
    for (const bool client : {false, true}) {
      SCOPED_TRACE(c.uri + (client ? " client" : " server"));
      seam_.Clear();
      file_.writes.clear();
      state_.client_mode = client;
      state_.server_db_path = c.uri;
      seam_.Answer(MsgResult::kYes);
      EXPECT_EQ(Register(), c.taken);
      if (c.taken) continue;
      ASSERT_EQ(seam_.texts().size(), 1u);
      EXPECT_EQ(seam_.texts()[0].rfind("設定内容に問題があります。 ｴﾗｰ番号  3024:", 0), 0u)
          << seam_.texts()[0];
      EXPECT_NE(seam_.texts()[0].find("sslmode=verify-full"), std::string::npos);
      EXPECT_TRUE(file_.writes.empty());
    }
  }
}

// [DB] Name is read whole up to its bound, so a server's URI with its TLS
// parameters shows and registers as it stands; one the programs could not
// read whole is refused before the question, naming the box.
TEST_F(InitialSettingsTest, AServersUriIsReadWholeAndOneTheProgramsCouldNotReadIsRefused) {
  const std::string uri = "postgresql://velmori@plant-db:5432/velmori?sslrootcert=/etc/velmori/" +
                          std::string(400, 'c') + "/root.crt&sslmode=verify-full";
  SetIni({"[SERVER]", "FLG=1", "[DB]", "NAME=" + uri});
  Load();
  EXPECT_EQ(state_.server_db_path, uri);
  seam_.Answer(MsgResult::kYes);
  ASSERT_TRUE(Register());
  EXPECT_EQ(WrittenFor(file_.writes, "[DB] NAME"), uri);
  EXPECT_EQ(session_.MasterDbPath.name(), uri);
  Load();
  EXPECT_EQ(state_.server_db_path, uri);

  const std::string refused =
      "Server側DB名は4096バイト以内の、シフトJISで書ける文字だけにして下さい。";
  for (const std::string& path :
       {uri + "&application_name=" + std::string(kDatabasePlaceBytes, 'a'),
        std::string("/srv/plant/\xF0\x9F\x94\x92/Velmori.mdb")}) {
    seam_.Clear();
    file_.writes.clear();
    state_.server_db_path = path;
    EXPECT_FALSE(Register());
    EXPECT_EQ(seam_.texts(), (std::vector<std::string>{refused}));
    EXPECT_TRUE(file_.writes.empty());
  }
}

// A line break would end the key's line and make a key or a section of
// its own in the file; a list without a choice would write a business
// period the batch runs cannot read. Both are refused before the question,
// naming the box.
TEST_F(InitialSettingsTest, LineBreaksAndMissingChoicesAreRefusedNamingTheBox) {
  const struct {
    const char* label;
    std::function<void(InitialSettingsState&)> set;
  } cases[] = {
      {"ﾀｲﾄﾙ", [](auto& s) { s.title = "工場\r\n[SERVER]"; }},
      {"ﾊﾟｽﾜｰﾄﾞ", [](auto& s) { s.password = "1234\n5678"; }},
      {"NODE", [](auto& s) { s.node_name = "PC\n"; }},
      {"OPCｻｰﾊﾞｰ名", [](auto& s) { s.opc_server = "a\rb"; }},
      {"EXCELﾌｧｲﾙ名", [](auto& s) { s.excel_file = "x\n.xls"; }},
      {"ODBC名", [](auto& s) { s.odbc_name = "\nFLG=1"; }},
      {"サーバーユーザ名", [](auto& s) { s.server_user = "a\nb"; }},
      {"ﾃﾞｰﾀ表示ｾﾙ幅", [](auto& s) { s.data_cell_width = "15\n00"; }},
      {"左見出ｾﾙ幅", [](auto& s) { s.heading_cell_width = "8\n20"; }},
      {"Server側DB名",
       [](auto& s) {
         s.client_mode = true;
         s.server_db_path = "/srv/a\n.mdb";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Load();
    seam_.Clear();
    file_.writes.clear();
    c.set(state_);
    EXPECT_FALSE(Register());
    EXPECT_EQ(seam_.texts(),
              (std::vector<std::string>{std::string(c.label) + "に改行は使えません。"}));
    EXPECT_TRUE(file_.writes.empty());
  }
  // The password never shows in a notice.
  Load();
  seam_.Clear();
  state_.password = "9876\n5432";
  Register();
  for (const std::string& text : seam_.texts()) EXPECT_EQ(text.find("9876"), std::string::npos);

  // A server path with a line break is not written in server mode, so it
  // does not block.
  Load();
  seam_.Clear();
  state_.server_db_path = "/srv/a\n.mdb";
  seam_.Answer(MsgResult::kYes);
  EXPECT_TRUE(Register());

  // A business period stored as no entry of its list shows no choice.
  SetIni({"[Nippou]", "Hour=0", "[Geppou]", "Day=31", "[Nenpou]", "Month=4"});
  Load();
  EXPECT_EQ(state_.daily_start_hour.chosen, -1);
  EXPECT_EQ(state_.monthly_start_day.chosen, -1);
  seam_.Clear();
  file_.writes.clear();
  EXPECT_FALSE(Register());
  EXPECT_EQ(seam_.texts(), (std::vector<std::string>{"帳票先頭区切りの日報を選択して下さい。"}));
  state_.daily_start_hour.Choose("7");
  seam_.Clear();
  EXPECT_FALSE(Register());
  EXPECT_EQ(seam_.texts(), (std::vector<std::string>{"帳票先頭区切りの月報を選択して下さい。"}));
  EXPECT_TRUE(file_.writes.empty());
}

// The profile holds the outside viewer's password: a registration keeps
// the file as private as it was, and its owner's.
TEST_F(InitialSettingsTest, RegisteringKeepsTheFilesModeAndOwner) {
  SetIni({"[PassWord]", "Name=1234"});
  const std::string ini = install_.Path("VELMORI.ini").string();
  ASSERT_EQ(chmod(ini.c_str(), 0600), 0);
  // Only the superuser may hand a file to another account.
  const uid_t owner = geteuid() == 0 ? 4242 : geteuid();
  const gid_t group = geteuid() == 0 ? 4242 : getegid();
  ASSERT_EQ(chown(ini.c_str(), owner, group), 0);
  Load();
  state_.password = "56781234";
  seam_.Answer(MsgResult::kYes);
  ASSERT_TRUE(Register());
  struct stat st;
  ASSERT_EQ(stat(install_.Path("VELMORI.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_NE(Ini().find("[PassWord]\r\nName=56781234\r\n"), std::string::npos);
}

TEST_F(InitialSettingsTest, FontColourAndBrowseDialogs) {
  Load();
  // Cancelled: nothing changes. The font dialog opens on the labels.
  seam_.AnswerFont(std::nullopt);
  ChooseGridFont(state_, seam_);
  EXPECT_EQ(seam_.asked().back().font, (FontChoice{"ＭＳ Ｐゴシック", false, false, 12}));
  EXPECT_EQ(state_.font_name, "ＭＳ Ｐゴシック");
  EXPECT_EQ(state_.font_bold, "FALSE");

  seam_.AnswerFont(FontChoice{"IPAexゴシック", true, false, 10.5});
  ChooseGridFont(state_, seam_);
  EXPECT_EQ(state_.font_name, "IPAexゴシック");
  EXPECT_EQ(state_.font_bold, "True");
  EXPECT_EQ(state_.font_italic, "False");
  EXPECT_EQ(state_.font_size, "10.5");
  // The next opening starts from the choice; truth values in any case.
  state_.font_italic = "tRUE";
  seam_.AnswerFont(std::nullopt);
  ChooseGridFont(state_, seam_);
  EXPECT_EQ(seam_.asked().back().font, (FontChoice{"IPAexゴシック", true, true, 10.5}));

  seam_.AnswerColour(std::nullopt);
  ChooseBackgroundColour(state_, seam_);
  EXPECT_EQ(seam_.asked().back().colour, kButtonFaceColour);
  EXPECT_EQ(state_.background_colour, kButtonFaceColour);
  seam_.AnswerColour(0x00C0FFEE);
  ChooseBackgroundColour(state_, seam_);
  EXPECT_EQ(state_.background_colour, 0x00C0FFEE);

  state_.server_db_path = "/before";
  seam_.AnswerDialog(std::nullopt);
  BrowseServerDb(state_, seam_);
  EXPECT_EQ(state_.server_db_path, "/before");
  EXPECT_EQ(seam_.asked().back().kind, ScriptedMessages::Kind::kSaveFile);
  EXPECT_EQ(seam_.asked().back().title, "サーバーDB名");
  EXPECT_EQ(seam_.asked().back().text, "Velmori.mdb");
  // A server's URI typed into the dialog, which puts its folder before it.
  for (const char* chosen : {"/home/eng/postgresql://velmori@plant-db:5432/velmori?sslmode=require",
                             "postgresql://velmori@plant-db:5432/velmori?sslmode=require"}) {
    seam_.AnswerDialog(chosen);
    BrowseServerDb(state_, seam_);
    EXPECT_EQ(state_.server_db_path, "postgresql://velmori@plant-db:5432/velmori?sslmode=require");
  }
  seam_.AnswerDialog("/srv/plant/LX_DataBase/Velmori.mdb");
  BrowseServerDb(state_, seam_);
  EXPECT_EQ(state_.server_db_path, "/srv/plant/LX_DataBase/Velmori.mdb");
  EXPECT_TRUE(seam_.done());

  seam_.Answer(MsgResult::kYes);
  ASSERT_TRUE(Register());
  EXPECT_EQ(WrittenFor(file_.writes, "[Font] Name"), "IPAexゴシック");
  EXPECT_EQ(WrittenFor(file_.writes, "[Font] Bold"), "True");
  EXPECT_EQ(WrittenFor(file_.writes, "[Font] Italic"), "tRUE");
  EXPECT_EQ(WrittenFor(file_.writes, "[Font] Size"), "10.5");
  EXPECT_EQ(WrittenFor(file_.writes, "[Window] Color"), std::to_string(0x00C0FFEE));
}

TEST(NumberBoxTest, OnlyDigitsAndBackspace) {
  for (char32_t c : {U'0', U'5', U'9', U'\b'}) EXPECT_TRUE(NumberBoxTakes(c)) << uint32_t(c);
  // Letters, signs, the point, full-width digits, and Ctrl+C, Ctrl+V,
  // Ctrl+X as the characters those keys type.
  for (char32_t c : {U'a', U'-', U'+', U'.', U' ', U'０', U'\x03', U'\x16', U'\x18', U'\r'}) {
    EXPECT_FALSE(NumberBoxTakes(c)) << uint32_t(c);
  }
}

}  // namespace
}  // namespace velmori
