#pragma once
// IgnoreTrigger: marks a trigger volume whose contacts mean nothing; entering
// and leaving it do nothing.
#include "engine/core/Component.h"

class IgnoreTrigger : public eng::Component {
public:
    void OnTriggerEnter(eng::Collider*) override {}
    void OnTriggerExit(eng::Collider*) override {}
};
