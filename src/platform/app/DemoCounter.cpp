/*
 * Counts trigger entries and keeps a label in step: both places that change count_ call Show
 * afterwards.
 */
#include "platform/app/DemoCounter.h"

#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/render/Text.h"

namespace pd {

void DemoCounter::OnTriggerEnter(Collider&) {
    ++count_;
    Show();
    if (auto* source = Object().GetComponent<AudioSource>(); source && !clip.Empty()) {
        source->PlayOneShot(clip);
    }
}

void DemoCounter::ResetCount() {
    count_ = 0;
    Show();
}

void DemoCounter::Show() {
    // Without a Text the count still runs, only unshown. With the default prefix, the third entry
    // shows "Hoops: 3".
    if (auto* text = label.Get<Text>()) text->SetText(prefix + std::to_string(count_));
}

void DemoCounter::Describe(ComponentSchema<DemoCounter>& s) {
    s.Field("label", &DemoCounter::label)
        .Field("prefix", &DemoCounter::prefix)
        .Field("clip", &DemoCounter::clip)
        .Method("ResetCount", &DemoCounter::ResetCount);
}

}  // namespace pd
