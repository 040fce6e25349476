// Overlay popups live in a queue; they are main-thread only, like every other scene change.
#include "engine/Popup.h"

#include <deque>

#include "engine/Log.h"

namespace engine {
namespace {
// Sends each popup either to the installed backend or, without one, to a first-in first-out queue
// that the other calls read and empty; installing a backend leaves messages already queued where
// they are.
std::shared_ptr<IPopupBackend>& Backend() {
  static std::shared_ptr<IPopupBackend> b;
  return b;
}
std::deque<PopupMessage>& Queue() {
  static std::deque<PopupMessage> q;
  return q;
}
}  // namespace

void MessagePopup::Show(const std::string& title, const std::string& text,
                        std::function<void()> onClose) {
  PopupMessage m{title, text, "Ok", std::move(onClose)};
  Log::Info("popup: " + title + ": " + text);
  if (Backend()) {
    Backend()->Show(m);
    return;
  }
  Queue().push_back(std::move(m));
}

void MessagePopup::SetBackend(std::shared_ptr<IPopupBackend> backend) {
  Backend() = std::move(backend);
}

// The pointer refers into the queue and is good only until that message is dismissed or the queue
// cleared.
const PopupMessage* MessagePopup::Top() { return Queue().empty() ? nullptr : &Queue().front(); }

void MessagePopup::DismissTop() {
  if (Queue().empty()) return;
  auto onClose = std::move(Queue().front().onClose);
  // Removed before its callback runs, so the callback can show, dismiss or clear popups and finds
  // the next one on top.
  Queue().pop_front();
  if (onClose) onClose();
}

std::vector<PopupMessage> MessagePopup::Pending() { return {Queue().begin(), Queue().end()}; }

// Drops the messages without running their `onClose`.
void MessagePopup::Clear() { Queue().clear(); }

}  // namespace engine
