// The rewarded-video hand-shake every reward of the game follows:
//
//   1. the caller decides whether to offer a video (usually rewarded::available());
//   2. rewarded::show(this, &Caller::Reward) subscribes the reward handler to the
//      mediation component's completed event (once: a second press before the
//      video ends does not pay twice), then asks it to show a video for the
//      placement; nothing is paid yet;
//   3. when the player has watched the video to the end the handler runs, pays,
//      and as its last step calls rewarded::done(this, &Caller::Reward), which
//      removes exactly that handler, so one video pays once and a later video
//      pays only for a later offer.
//
// A video left unfinished raises nothing: its handler stays subscribed and runs
// on the next completed video while its owner lives. A handler whose owner is
// destroyed is dropped unrun (see ad_initializer.h).
#pragma once

#include "platform/ads/ad_mediation.h"

namespace sd::rewarded {

// A mediation component exists and reports a video available for `placement`.
inline bool available(int placement = 0) {
  AdMediation* ads = AdMediation::instance();
  return ads && ads->isRewardedVideoAvailable(placement);
}

// Subscribes `reward`, owned by `owner`, unless it already is, then shows a video
// (without testing availability). False, doing nothing, when there is no
// mediation component. This is the one way game code asks for a rewarded video.
template <class T>
bool show(T* owner, void (T::*reward)(), int placement = 0) {
  AdMediation* ads = AdMediation::instance();
  if (!ads) return false;
  if (!ads->onRewardedVideoCompleted.contains(owner, reward))
    ads->onRewardedVideoCompleted.add(owner, reward);
  ads->showRewardedVideo(placement);
  return true;
}

// Removes the handler `reward` of `owner` (the reward's last step).
template <class T>
void done(T* owner, void (T::*reward)()) {
  if (AdMediation* ads = AdMediation::instance()) ads->onRewardedVideoCompleted.remove(owner, reward);
}

}  // namespace sd::rewarded
