// The settings store: first-run defaults and their order, later starts, the tablet rule, setters,
// the single instance, and readers on other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>

#include "BaseService/Configuration/AppConfig.h"
#include "BaseService/Utils/Culture.h"
#include "engine/Device.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/PreferenceStore.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"
#include "game/persistence/EncryptedPrefs.h"
#include "game/persistence/SettingsStorage.h"
#include "tests/support/TempDir.h"

using BaseService::Configuration::AppConfig;
using BaseService::Configuration::Config;
using BaseService::Configuration::GameInfo;
using engine::Device;
using engine::PlatformKind;
using engine::PreferenceStore;
using game::EncryptedPrefs;
using game::SettingsStorage;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The base configuration of most tests here; those that need another one change a field of the
// copy they get. The expected entries repeat these values, with Remote stored as useServer "1", so
// a change here has to be made there too.
GameInfo PackagedLikeGameInfo() {
  GameInfo info;
  info.Pid = "5f3c9a2e-7b41-4d8e-a6c2-91e04b7d3f58";
  info.GlobalSound = true;
  info.Nickname = "Milkmaid";
  info.HighScoresType = GameInfo::TypeHighScore::Remote;
  info.MaxHighScores = 10;
  info.ShowAds = true;
  return info;
}

// Gives each test its own directory and preference file, so the first StartStore in a test is a
// first run unless the test has stored entries beforehand. The platform, screen, culture, cipher
// settings and configuration are process-wide, so they are set before and put back after.
class SettingsStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Paths::SetDataDir(dir.path());
    PreferenceStore::Open(dir / "prefs.sqlite3");
    EncryptedPrefs::Initialize("MilkingMeadow", "PailSalt2026");
    BaseService::Utils::Culture::SetCurrent("en-US");
    Device::ResetPlatform();
    // About 22.9 inches on the diagonal, far above the tablet limit, yet the tests on this default
    // platform expect "0010": a desktop is not classed by its size.
    Device::SetScreen(1080, 1920, 96);
    UseConfig(PackagedLikeGameInfo());
  }
  void TearDown() override {
    // The engine and its objects go first, while the preference store is still open. The store is
    // closed before the directory member is destroyed, which happens after TearDown.
    runtime.reset();
    PreferenceStore::Close();
    engine::Paths::SetDataDir({});
    Device::ResetPlatform();
    Device::SetScreen(1080, 1920, 96);
    EncryptedPrefs::ResetToConfigured();
    AppConfig::ResetForTesting();
  }

  // Starts from the defaults and replaces the GameInfo part as a whole. Call it before StartStore:
  // the configuration supplies the defaults while the settings object is being created, and a key
  // already stored keeps its old value.
  static void UseConfig(const GameInfo& info) {
    auto config = std::make_unique<Config>(Config::Defaults());
    config->GameInfo = info;
    AppConfig::SetCurrentConfig(std::move(config));
  }

  // A start of the game: a fresh engine (the old one's objects are gone), then the first use.
  SettingsStorage* StartStore() {
    // The old engine is released before the new one is built; assigning the new one directly would
    // have both alive for a moment. Pointers from an earlier StartStore are dead after this line,
    // so callers take the returned one again.
    runtime.reset();
    runtime = std::make_unique<engine::Runtime>();
    return SettingsStorage::_instance();
  }

  // Keeps the order of the dump, so a comparison with kKeyOrder checks the sequence of the entries
  // as well as their presence.
  static std::vector<std::string> StoredKeys() {
    std::vector<std::string> keys;
    for (auto& [k, v] : EncryptedPrefs::Dump()) keys.push_back(k);
    return keys;
  }

  // Reads the device at the moment of the call, so the test must have the same platform set as
  // when the store wrote its entry. The desktop form begins "[Desktop]-[".
  static std::string Description(const std::string& kind) {
    return "[" + kind + "]-[" + Device::Name() + "]-[" + Device::Model() + "]-[" +
           Device::OperatingSystem() + "]";
  }

  // Declared before runtime and therefore destroyed after it, so the directory outlasts the engine
  // even if TearDown did not get that far.
  pailtap::test::TempDir dir{"settings"};
  std::unique_ptr<engine::Runtime> runtime;
};

// The thirteen keys in the order a first run writes them. The size also serves as the expected
// number of writes, so a new setting has to be added here at its place.
const std::vector<std::string> kKeyOrder = {"GlobalSound",
                                            "Nickname",
                                            "Cid",
                                            "CidE",
                                            "Pid",
                                            "deviceType",
                                            "deviceDescription",
                                            "maxHighScores",
                                            "isServer",
                                            "useMonetize",
                                            "useServer",
                                            "PlayCountsForReward",
                                            "lastGameDate"};

TEST_F(SettingsStorageTest, FirstRunWritesEveryDefaultOnceInOrder) {
  SettingsStorage* s = StartStore();
  ASSERT_NE(s, nullptr);
  // Both Cid and CidE start as the device's own id; they part only when SetCidE is called.
  const std::string id = Device::UniqueId();
  EXPECT_EQ(EncryptedPrefs::Dump(), (Entries{{"GlobalSound", "1"},
                                             {"Nickname", "Milkmaid"},
                                             {"Cid", id},
                                             {"CidE", id},
                                             {"Pid", "5f3c9a2e-7b41-4d8e-a6c2-91e04b7d3f58"},
                                             {"deviceType", "0010"},
                                             {"deviceDescription", Description("Desktop")},
                                             {"maxHighScores", "10"},
                                             {"isServer", "0"},
                                             {"useMonetize", "1"},
                                             {"useServer", "1"},
                                             {"PlayCountsForReward", "0"},
                                             {"lastGameDate", ""}}));
  // A key written twice would leave the same dump, so the count is compared as well: thirteen
  // keys, thirteen writes.
  EXPECT_EQ(PreferenceStore::WriteCount(), kKeyOrder.size());
  EXPECT_TRUE(s->GlobalSound());
  EXPECT_EQ(s->NickName(), "Milkmaid");
  EXPECT_EQ(s->Cid(), id);
  EXPECT_EQ(s->CidE(), id);
  EXPECT_EQ(s->Pid(), "5f3c9a2e-7b41-4d8e-a6c2-91e04b7d3f58");
  EXPECT_EQ(s->DeviceType(), "0010");
  EXPECT_EQ(s->DeviceDescription(), Description("Desktop"));
  EXPECT_EQ(s->MaxHighScores(), 10);
  EXPECT_EQ(s->IsServer(), 0);
  EXPECT_EQ(s->UseMonetize(), 1);
  EXPECT_EQ(s->UseServer(), 1);
  EXPECT_EQ(s->PlayCountsForReward(), 0);
  EXPECT_EQ(s->LastGameDate(), "");
  // The last score and the master flag have no entry in the dump above; they start from fixed
  // values in memory.
  EXPECT_EQ(s->LastScore(), 0);
  EXPECT_TRUE(s->IsMaster());
}

TEST_F(SettingsStorageTest, LaterStartsWriteNothingAndKeepTheFirstRunsValues) {
  // Stored through the setter, so the later start has a value that matches neither configuration.
  StartStore()->SetNickName("Kráva");
  const Entries before = EncryptedPrefs::Dump();
  // Reopening the same file also starts the write count again, so the zero expected below covers
  // the second start alone.
  PreferenceStore::Close();  // as after quitting
  PreferenceStore::Open(dir / "prefs.sqlite3");

  GameInfo changed;  // everything else in the configuration changed or gone
  changed.Pid = "other-pid";
  changed.Nickname = "Somebody";
  changed.ResetSettings = false;
  UseConfig(changed);
  // The device type is worked out on the first run and then read from the store. Stored as "0010"
  // on the desktop, it stays so on Android, where a new computation would give a code beginning
  // with "10".
  Device::SetPlatform(PlatformKind::Android);
  SettingsStorage* s = StartStore();
  EXPECT_EQ(PreferenceStore::WriteCount(), 0u);
  EXPECT_EQ(EncryptedPrefs::Dump(), before);
  EXPECT_EQ(s->NickName(), "Kráva");
  EXPECT_EQ(s->Pid(), "5f3c9a2e-7b41-4d8e-a6c2-91e04b7d3f58");
  EXPECT_EQ(s->MaxHighScores(), 10);
  EXPECT_EQ(s->DeviceType(), "0010");
}

TEST_F(SettingsStorageTest, MissingMaxHighScoresIsStoredAsZeroAndStays) {
  GameInfo info = PackagedLikeGameInfo();
  // An absent element has the value 0 from the defaults, and that 0 is stored like any other
  // number.
  info.MaxHighScores = Config::Defaults().GameInfo.MaxHighScores;  // the element absent
  UseConfig(info);
  EXPECT_EQ(StartStore()->MaxHighScores(), 0);
  // The configuration says 10 again, but the key exists by now, so the stored 0 wins. Presence
  // decides, not the value.
  UseConfig(PackagedLikeGameInfo());
  EXPECT_EQ(StartStore()->MaxHighScores(), 0);
}

TEST_F(SettingsStorageTest, ResetSettingsStartsFromAnEmptyStoreEveryTime) {
  GameInfo info = PackagedLikeGameInfo();
  info.ResetSettings = true;
  UseConfig(info);
  SettingsStorage* s = StartStore();
  s->SetNickName("Changed");
  s->SetIsServer(1);
  // Neither this score nor the entry below is among the settings keys. They show that the reset
  // clears the whole store, not just the keys it is about to write.
  EncryptedPrefs::SetFloat("HighScore1score", 900);
  PreferenceStore::SetString("foreign", "entry");

  // With the flag still on, this second start wipes and writes the defaults as the first one did.
  s = StartStore();
  EXPECT_EQ(s->NickName(), "Milkmaid");
  EXPECT_EQ(s->IsServer(), 0);
  EXPECT_FALSE(EncryptedPrefs::HasKey("HighScore1score"));
  EXPECT_EQ(StoredKeys(), kKeyOrder);
}

// In the expected codes the first two digits follow the platform, 10 for Android, 20 for iOS and
// 00 for the desktop, and the last two are 20 for a tablet and 10 otherwise.
struct TabletCase {
  // Becomes the test's name, where googletest allows only letters, digits and underscores, so 4.59
  // inches is written 4_59in.
  const char* name;
  PlatformKind platform;
  int width, height;
  float dpi;
  const char* deviceType;
  const char* kind;
};

// Builds on the fixture so that each screen starts with an empty store; with entries left from
// another case, the first stored device type would be read back for all of them.
class TabletRuleTest : public SettingsStorageTest,
                       public ::testing::WithParamInterface<TabletCase> {};

TEST_P(TabletRuleTest, DeviceTypeCodeFollowsPlatformAndDiagonal) {
  const TabletCase& c = GetParam();
  // Platform and screen have to be set before StartStore, because the code is derived and stored
  // during that call.
  Device::SetPlatform(c.platform);
  Device::SetScreen(c.width, c.height, c.dpi);
  SettingsStorage* s = StartStore();
  EXPECT_EQ(s->DeviceType(), c.deviceType);
  EXPECT_EQ(s->DeviceDescription(), Description(c.kind));
}

// A tablet needs both a long enough side and a diagonal of 6.5 inches. 1080 x 1920 at 480 dpi is
// 2.25 x 4 inches, 4.59 across: a phone. 1600 x 2560 at 320 is 5 x 8 inches, 9.43 across: a
// tablet. 799 x 600 at 50 is almost 20 inches across and still a phone, for its longest side is
// under 800 pixels. Zero dpi counts as a large screen, even for the 1080 x 1920 pixels that are a
// phone at 480.
INSTANTIATE_TEST_SUITE_P(
    Screens, TabletRuleTest,
    ::testing::Values(
        TabletCase{"AndroidPhone_4_59in", PlatformKind::Android, 1080, 1920, 480, "1010",
                   "Handheld"},
        TabletCase{"AndroidTablet_9_43in", PlatformKind::Android, 1600, 2560, 320, "1020",
                   "Handheld"},
        TabletCase{"IosPhone", PlatformKind::IOS, 1080, 1920, 480, "2010", "Handheld"},
        TabletCase{"IosTablet", PlatformKind::IOS, 2560, 1600, 320, "2020", "Handheld"},
        TabletCase{"LongSide799NeverATablet", PlatformKind::Android, 799, 600, 50, "1010",
                   "Handheld"},
        TabletCase{"LongSide800CanBe", PlatformKind::Android, 800, 1280, 200, "1020", "Handheld"},
        TabletCase{"ZeroDpiLargeScreen", PlatformKind::Android, 1600, 2560, 0, "1020", "Handheld"},
        TabletCase{"ZeroDpiIos", PlatformKind::IOS, 1080, 1920, 0, "2020", "Handheld"},
        TabletCase{"DesktopNeverATablet", PlatformKind::Linux, 1600, 2560, 100, "0010", "Desktop"},
        // The longest side decides, whichever way round the screen is held.
        TabletCase{"PortraitLongestSideCounts", PlatformKind::Android, 600, 1024, 100, "1020",
                   "Handheld"},
        // 2.5 x 6 inches: exactly 6.5 on the diagonal, which is a tablet.
        TabletCase{"Exactly6_5Inches", PlatformKind::Android, 800, 1920, 320, "1020", "Handheld"},
        // 3.3 x 5.6 inches: 6.5 in single precision, just under it in double.
        TabletCase{"SinglePrecisionDiagonal", PlatformKind::Android, 1056, 1792, 320, "1020",
                   "Handheld"}),
    [](const auto& info) { return std::string(info.param.name); });

// With every flag of the configuration unlike its neighbours, a default taken from the wrong one
// shows in the stored entries and the properties.
TEST_F(SettingsStorageTest, EachDefaultComesFromItsOwnConfigurationValue) {
  struct Case {
    const char* name;
    bool globalSound, showAds;
    GameInfo::TypeHighScore type;
    int32_t maxHighScores;
  };
  // Sound and ads are opposite in both cases, so taking one for the other fails whichever way the
  // flags stand.
  const Case cases[] = {
      {"sound off, ads on, local", false, true, GameInfo::TypeHighScore::Local, 7},
      {"sound on, ads off, remote", true, false, GameInfo::TypeHighScore::Remote, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases share the fixture's store. Without emptying it, the second start would find the
    // first case's keys and take nothing from its configuration.
    EncryptedPrefs::DeleteAll();
    GameInfo info;
    info.Pid = "pid-of-the-game";
    info.Nickname = "Daisy";
    info.GlobalSound = c.globalSound;
    info.ShowAds = c.showAds;
    info.HighScoresType = c.type;
    info.MaxHighScores = c.maxHighScores;
    UseConfig(info);
    SettingsStorage* s = StartStore();
    const std::string id = Device::UniqueId();
    const std::string sound = c.globalSound ? "1" : "0", ads = c.showAds ? "1" : "0";
    // Enumerations are stored as their decimal number and flags as "1" or "0", so the expected
    // text is built the same way.
    const std::string server = std::to_string(static_cast<int>(c.type));
    EXPECT_EQ(EncryptedPrefs::Dump(), (Entries{{"GlobalSound", sound},
                                               {"Nickname", "Daisy"},
                                               {"Cid", id},
                                               {"CidE", id},
                                               {"Pid", "pid-of-the-game"},
                                               {"deviceType", "0010"},
                                               {"deviceDescription", Description("Desktop")},
                                               {"maxHighScores", std::to_string(c.maxHighScores)},
                                               {"isServer", "0"},
                                               {"useMonetize", ads},
                                               {"useServer", server},
                                               {"PlayCountsForReward", "0"},
                                               {"lastGameDate", ""}}));
    EXPECT_EQ(s->GlobalSound(), c.globalSound);
    EXPECT_EQ(s->UseMonetize(), c.showAds ? 1 : 0);
    EXPECT_EQ(s->UseServer(), static_cast<int>(c.type));
    EXPECT_EQ(s->MaxHighScores(), c.maxHighScores);
    EXPECT_EQ(s->NickName(), "Daisy");
    EXPECT_EQ(s->Pid(), "pid-of-the-game");
  }
}

// A store whose every entry differs from every other: a field loaded from its neighbour's key, or
// a summary line showing another field, cannot hide.
TEST_F(SettingsStorageTest, EachFieldLoadsAndPrintsFromItsOwnKey) {
  // Listed in the order of kKeyOrder, since the dump is compared entry by entry. The numbers 2, 3
  // and 4 go beyond 0 and 1, which shows that these integers are loaded as they are and not
  // reduced to flags.
  const Entries stored = {{"GlobalSound", "1"},
                          {"Nickname", "nick"},
                          {"Cid", "cid-1"},
                          {"CidE", "cide-2"},
                          {"Pid", "pid-3"},
                          {"deviceType", "1020"},
                          {"deviceDescription", "desc-4"},
                          {"maxHighScores", "15"},
                          {"isServer", "2"},
                          {"useMonetize", "3"},
                          {"useServer", "4"},
                          {"PlayCountsForReward", "5"},
                          {"lastGameDate", "date-6"}};
  // Written before the store starts, so that it finds each key present and applies no default.
  for (const auto& [k, v] : stored) EncryptedPrefs::SetString(k, v);
  SettingsStorage* s = StartStore();
  EXPECT_EQ(EncryptedPrefs::Dump(), stored) << "every key was there, so nothing is written";
  EXPECT_TRUE(s->GlobalSound());
  EXPECT_EQ(s->NickName(), "nick");
  EXPECT_EQ(s->Cid(), "cid-1");
  EXPECT_EQ(s->CidE(), "cide-2");
  EXPECT_EQ(s->Pid(), "pid-3");
  EXPECT_EQ(s->DeviceType(), "1020");
  EXPECT_EQ(s->DeviceDescription(), "desc-4");
  EXPECT_EQ(s->MaxHighScores(), 15);
  EXPECT_EQ(s->IsServer(), 2);
  EXPECT_EQ(s->UseMonetize(), 3);
  EXPECT_EQ(s->UseServer(), 4);
  EXPECT_EQ(s->PlayCountsForReward(), 5);
  EXPECT_EQ(s->LastGameDate(), "date-6");

  std::vector<std::string> lines;
  // SetSink returns the previous sink. The temporary one writes to a local vector, so it must not
  // stay installed after the test.
  auto old = engine::Log::SetSink(
      [&](engine::LogLevel, std::string_view line) { lines.emplace_back(line); });
  s->PrintAllSettings();
  // Put back before the ASSERT below, which may leave the test early and would otherwise leave a
  // sink pointing at a vector that is gone.
  engine::Log::SetSink(std::move(old));
  ASSERT_EQ(lines.size(), 1u);
  // All twelve lines arrive as a single log message. The order is not that of the stored keys,
  // sound is shown as a word, and PlayCountsForReward does not appear.
  EXPECT_EQ(lines[0],
            "Sound = True\nuser = nick\ncid = cid-1\ncide = cide-2\npid = pid-3\n"
            "deviceType = 1020\ndeviceDesc = desc-4\nisServer = 2\nuseServer = 4\n"
            "useMonetizace = 3\nmaxHighScores = 15\nlastGameDate = date-6\n");
}

// With ResetSettings on, a second copy running the defaults pass would wipe the running game's
// scores and settings; it only removes itself.
TEST_F(SettingsStorageTest, ASecondCopyLeavesTheStoreAloneEvenUnderResetSettings) {
  GameInfo info = PackagedLikeGameInfo();
  info.ResetSettings = true;
  UseConfig(info);
  SettingsStorage* s = StartStore();
  s->SetNickName("Changed");
  EncryptedPrefs::SetFloat("HighScore1score", 900);
  // Both the dump and the write count are kept: the dump shows changed values, the count shows an
  // entry rewritten with the value it had.
  const Entries before = EncryptedPrefs::Dump();
  const uint64_t writes = PreferenceStore::WriteCount();

  engine::SceneObject* other = engine::SceneObject::Create("SceneCopy");
  other->AddComponent<SettingsStorage>();
  // A frame passes so that whatever the second copy does later than AddComponent, its own removal
  // included, has happened before the store is checked.
  runtime->RunFrame();
  EXPECT_EQ(PreferenceStore::WriteCount(), writes);
  EXPECT_EQ(EncryptedPrefs::Dump(), before);
  EXPECT_EQ(SettingsStorage::_instance(), s);
  EXPECT_EQ(s->NickName(), "Changed");
}

TEST_F(SettingsStorageTest, SettersPersistAtOnceAndAbsentValuesAreIgnored) {
  SettingsStorage* s = StartStore();
  // Counting starts after the first run's defaults, so the differences below belong to the setters
  // alone.
  uint64_t writes = PreferenceStore::WriteCount();

  s->SetGlobalSound(false);
  EXPECT_FALSE(s->GlobalSound());
  EXPECT_EQ(EncryptedPrefs::GetString("GlobalSound"), "0");
  s->SetIsServer(1);
  s->SetCidE("48151623");
  s->SetPlayCountsForReward(3);
  s->SetLastGameDate("2026-01-02 10:11:12");
  s->SetNickName("");  // the empty text is a present value
  EXPECT_EQ(EncryptedPrefs::GetInt("isServer"), 1);
  EXPECT_EQ(EncryptedPrefs::GetString("CidE"), "48151623");
  EXPECT_EQ(EncryptedPrefs::GetInt("PlayCountsForReward"), 3);
  EXPECT_EQ(EncryptedPrefs::GetString("lastGameDate"), "2026-01-02 10:11:12");
  EXPECT_EQ(EncryptedPrefs::GetString("Nickname"), "");
  EXPECT_EQ(s->NickName(), "");
  // One write for each of the six setters above. A setter that held its value back, or wrote
  // another entry along with its own, would change the sum.
  EXPECT_EQ(PreferenceStore::WriteCount(), writes + 6);

  writes = PreferenceStore::WriteCount();
  // An absent value leaves both the property and the stored entry as they were, in contrast to the
  // empty text above, which replaces them. The last score and master flag do change, but in memory
  // only, so the count stays the same for all five calls.
  s->SetNickName(std::nullopt);
  s->SetCidE(std::nullopt);
  s->SetLastGameDate(std::nullopt);
  s->SetLastScore(912);
  s->SetIsMaster(false);
  EXPECT_EQ(PreferenceStore::WriteCount(), writes);
  EXPECT_EQ(s->CidE(), "48151623");
  EXPECT_EQ(s->LastScore(), 912);
  EXPECT_FALSE(s->IsMaster());

  // Everything stored reads back at the next start.
  s = StartStore();
  EXPECT_FALSE(s->GlobalSound());
  EXPECT_EQ(s->IsServer(), 1);
  EXPECT_EQ(s->CidE(), "48151623");
  // SetCidE changed only CidE; Cid still holds the device's id.
  EXPECT_EQ(s->Cid(), Device::UniqueId());
  EXPECT_EQ(s->PlayCountsForReward(), 3);
  EXPECT_EQ(s->NickName(), "");
  // The 912 set before was never stored, so a new start begins at 0 again.
  EXPECT_EQ(s->LastScore(), 0);
}

TEST_F(SettingsStorageTest, UnreadableStoredIntegersLoadAsZero) {
  // The entry is properly enciphered, so it can be read; it is the text inside that is no integer.
  // Loading falls back to 0, not to the 10 of the configuration, because defaults apply to absent
  // keys.
  EncryptedPrefs::SetString("maxHighScores", "lots");
  EncryptedPrefs::SetString("GlobalSound", "7");  // any non-zero integer is on
  SettingsStorage* s = StartStore();
  EXPECT_EQ(s->MaxHighScores(), 0);
  EXPECT_TRUE(s->GlobalSound());
  EXPECT_EQ(EncryptedPrefs::GetString("maxHighScores"), "lots");  // present, so not replaced
}

TEST_F(SettingsStorageTest, OneInstanceOnItsOwnObjectKeptAcrossLoads) {
  SettingsStorage* s = StartStore();
  EXPECT_EQ(SettingsStorage::_instance(), s);
  // The checks below go through the object, so the test stops here if there is none.
  ASSERT_NE(s->object(), nullptr);
  EXPECT_EQ(s->object()->name, "SettingsStorage");
  EXPECT_TRUE(s->object()->KeptAcrossScenes());

  const uint64_t writes = PreferenceStore::WriteCount();
  engine::SceneObject* other = engine::SceneObject::Create("SceneCopy");
  // The reference turns false once its object is destroyed, which the raw pointer cannot show.
  engine::Ref<engine::SceneObject> otherRef(other);
  other->AddComponent<SettingsStorage>();
  EXPECT_TRUE(otherRef);  // gone at the end of the frame, not at once
  runtime->RunFrame();
  EXPECT_FALSE(otherRef);
  EXPECT_EQ(SettingsStorage::_instance(), s);
  EXPECT_EQ(PreferenceStore::WriteCount(), writes);

  // Removes the objects that are not marked as kept across scenes. The store's own object is
  // marked, so the same instance must still be there after the frame that completes the removal.
  runtime->DestroySceneObjects();  // what a scene load does
  runtime->RunFrame();
  EXPECT_EQ(SettingsStorage::_instance(), s);
  EXPECT_FALSE(s->IsDestroyed());
}

TEST_F(SettingsStorageTest, ResetAllEmptiesTheStoreAndWritesTheDefaultsAgain) {
  SettingsStorage* s = StartStore();
  s->SetNickName("Changed");
  EncryptedPrefs::SetFloat("HighScore1score", 900);
  PreferenceStore::SetString("foreign", "entry");
  // Works on the living instance with no new start: the entries are wiped and written again, and
  // the properties are loaded afresh, so the same pointer returns the default nickname.
  s->ResetAll();
  EXPECT_EQ(StoredKeys(), kKeyOrder);
  EXPECT_EQ(s->NickName(), "Milkmaid");
}

TEST_F(SettingsStorageTest, PrintAllSettingsLogsTwelveLines) {
  SettingsStorage* s = StartStore();
  // After a first run cid and cide are equal and the date is empty, so both are changed to make a
  // mixed-up or missing line visible. The date is kept as plain text; "yesterday" is not parsed.
  s->SetCidE("48151623");
  s->SetLastGameDate("yesterday");
  std::vector<std::string> lines;
  auto old = engine::Log::SetSink(
      [&](engine::LogLevel, std::string_view line) { lines.emplace_back(line); });
  s->PrintAllSettings();
  // The sink captures lines by reference, so the old one returns before any check can end the
  // test.
  engine::Log::SetSink(std::move(old));
  const std::string id = Device::UniqueId();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "Sound = True\n"
            "user = Milkmaid\n"
            "cid = " +
                id +
                "\n"
                "cide = 48151623\n"
                "pid = 5f3c9a2e-7b41-4d8e-a6c2-91e04b7d3f58\n"
                "deviceType = 0010\n"
                "deviceDesc = " +
                Description("Desktop") +
                "\n"
                "isServer = 0\n"
                "useServer = 1\n"
                "useMonetizace = 1\n"
                "maxHighScores = 10\n"
                "lastGameDate = yesterday\n");
}

TEST_F(SettingsStorageTest, WorkersReadWhileTheMainThreadWrites) {
  SettingsStorage* s = StartStore();
  // The worker only counts what it finds wrong, and the main thread judges the total after the
  // join. Both variables are atomic because the two threads use them at the same time.
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::thread worker([&] {
    SettingsStorage* seen = SettingsStorage::_instance();  // exists before the worker starts
    while (!stop.load()) {
      // One copy serves both comparisons; two separate calls could see two different names with a
      // write in between.
      std::string nick = seen->NickName();
      if (nick != "Milkmaid" && nick.rfind("Player ", 0) != 0) ++bad;
      const int32_t server = seen->IsServer();  // one read: the writer toggles it meanwhile
      if (server != 0 && server != 1) ++bad;
      // CidE goes from the device id to "1000" and on to "1099" and is at no time empty, so an
      // empty read would be a value nobody stored. Pid and MaxHighScores are not written here and
      // must stay as they are.
      if (seen->CidE().empty() || seen->Pid().empty() || seen->MaxHighScores() != 10) ++bad;
    }
  });
  // One hundred rounds change three properties each, with names from "Player 0" to "Player 99" and
  // the server flag alternating between 0 and 1, the values the worker accepts.
  for (int i = 0; i < 100; ++i) {
    s->SetNickName("Player " + std::to_string(i));
    s->SetIsServer(i % 2);
    s->SetCidE(std::to_string(1000 + i));
  }
  // The flag has to be set before the join, or the worker would loop for ever. The join has to
  // come before the final check, for the worker uses this function's locals and may still raise
  // the count.
  stop = true;
  worker.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
