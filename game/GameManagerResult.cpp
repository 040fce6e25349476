// A finished game's result: its score into the local table, the last result for the main screen
// and the end panels, the upload to the score service on a worker of its own, the end panel once
// the camera is back, and the dialog of a failed upload.
//
// The upload's worker gets copies of every value it sends, taken when the game ends, so a new game
// or a settings change while it runs does not alter what is sent. Its only write back is the
// error slot, under the slot's mutex. Workers are counted by the engine, so quitting waits for an
// upload still on its way (within the engine's bound) instead of cutting it off.
#include <memory>
#include <stdexcept>

#include "BaseService/Services/ProductService.h"
#include "BaseService/Utils/Culture.h"
#include "BaseService/Utils/DateTime.h"
#include "BaseService/Utils/Decimal.h"
#include "BaseService/WebServices/ProductWebService.h"
#include "engine/Current.h"
#include "engine/Dispatcher.h"
#include "engine/Log.h"
#include "game/GameManager.h"
#include "game/NativeMessage.h"
#include "game/persistence/EncryptedPrefs.h"
#include "game/persistence/HighScoreManager.h"
#include "game/persistence/SettingsStorage.h"

namespace game {

using BaseService::Utils::Culture;
using BaseService::Utils::DateTime;
using BaseService::Utils::DateTimeKind;
using BaseService::Utils::Decimal;

namespace {

constexpr const char* kUploadFailed = "Error sending result to server.";

DateTime ToDateTime(const engine::LocalDateTime& t) {
  return DateTime::FromTicks(t.ticks, DateTimeKind::Local, t.utcOffsetMinutes);
}

// Everything one upload sends, copied on the main thread.
struct Submission {
  std::string cid;
  std::string cidE;
  DateTime endTime;
  DateTime startTime;
  std::string deviceType;
  std::string deviceDescription;
  Decimal duration;
  std::string nickname;
  Decimal result;
  std::string pid;
  int32_t maxHighScores = 0;
};

void Submit(const Submission& s) {
  const std::optional<int32_t> deviceType = Culture::ParseInt(s.deviceType);
  if (!deviceType) throw std::invalid_argument("device type is not an integer: " + s.deviceType);
  BaseService::Services::ProductService service(
      std::make_shared<BaseService::WebServices::ProductWebService>());
  const auto response = service.PutResultForProductAndClient(
      s.cidE, s.cidE, s.endTime, s.startTime, *deviceType, s.deviceDescription, s.duration, s.cid,
      s.nickname, s.result, s.pid, s.maxHighScores);
  if (!response) throw std::runtime_error("the score service gave no response");
  engine::Log::Info(
      "topResultsForProductAndClientResponse status =" +
      std::string(BaseService::WebServices::EnumToName(response->Status).value_or("?")));
}

}  // namespace

void GameManager::SendScoreOnServer() {
  const int64_t ticks = _endGameTime.ticks - _startGameTime.ticks;
  const double seconds = static_cast<double>(ticks) / 1e7;
  const float score = _MaxScore - static_cast<float>(seconds);

  const std::string secondsText = Culture::FormatPattern(seconds, 2);
  {
    // The table's rows and the last result go to disk in one write, before this frame ends: a
    // game killed part-way would otherwise keep a table with a row lost or doubled by the shift,
    // or a last time that is not the table's newest game.
    EncryptedPrefs::Batch batch;
    if (HighScoreManager* table = HighScoreManager::_instance()) table->SaveHighScore(score);
    EncryptedPrefs::SetFloat("LastScore", score);
    EncryptedPrefs::SetString("LastScoreTable", Culture::FormatPattern(score, 4));
    EncryptedPrefs::SetString("LastTimeTable", secondsText + " s");
    EncryptedPrefs::SetString("LastTime", "Last time:\n" + secondsText + " s");
    if (!batch.Commit())
      engine::Log::Warning("the result did not reach the disk yet; it is written again later");
  }
  if (_lastScoreStatusObject) _lastScoreStatusObject->text = EncryptedPrefs::GetString("LastTime");
  SetBestTime();

  SettingsStorage* settings = SettingsStorage::_instance();
  if (!settings) return;
  Submission s;
  s.cid = settings->Cid();
  s.cidE = settings->CidE();
  s.endTime = ToDateTime(_endGameTime);
  s.startTime = ToDateTime(_startGameTime);
  s.deviceType = settings->DeviceType();
  s.deviceDescription = settings->DeviceDescription();
  // Milliseconds with their fraction: 100 ns ticks are ten-thousandths of a millisecond.
  s.duration = Decimal::FromScaled(ticks, 4).Normalized();
  s.nickname = settings->NickName();
  s.result = Decimal::FromDouble(static_cast<double>(_MaxScore) - seconds);
  s.pid = settings->Pid();
  s.maxHighScores = settings->MaxHighScores();

  engine::Log::Info("result: cid " + s.cid + ", cidE " + s.cidE + ", end " +
                    s.endTime.ToXmlString() + ", start " + s.startTime.ToXmlString() +
                    ", deviceType " + std::to_string(Culture::ParseInt(s.deviceType).value_or(0)) +
                    ", deviceDesc " + s.deviceDescription + ", duration " + s.duration.ToString() +
                    ", did " + s.cid + ", nickname " + s.nickname + ", pid " + s.pid + ", result " +
                    s.result.ToString() + ", top " + std::to_string(s.maxHighScores));

  if (settings->IsServer() != 1) return;
  engine::RunInBackground(
      [s = std::move(s), slot = _uploadError] {
        try {
          Submit(s);
        } catch (const std::exception& e) {
          {
            // A later failure replaces the text of an earlier one not yet shown.
            std::lock_guard lock(slot->mutex);
            slot->_textException = kUploadFailed;
            slot->_isException = true;
          }
          engine::Log::Info(std::string("Vlakno exception ") + e.what());
        }
      },
      {});
}

void GameManager::ShowUploadError() {
  std::string text;
  {
    std::lock_guard lock(_uploadError->mutex);
    if (!_uploadError->_isException) return;
    _uploadError->_isException = false;
    text = std::move(_uploadError->_textException);
    _uploadError->_textException.clear();
  }
  NativeMessage("Pailtap", text);
}

void GameManager::ChooseEndPanel() {
  const float lastScore = EncryptedPrefs::GetFloat("LastScore");
  const float best = EncryptedPrefs::GetFloat("HighScore1score");
  // The table already holds this game, so equality means it is the best, a tie included.
  engine::Ref<engine::SceneObject>& panel =
      lastScore >= best ? _gameEndTableRecordObject : _gameEndTableStatusObject;
  if (panel) panel->SetActive(true);
}

}  // namespace game
