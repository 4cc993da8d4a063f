#pragma once
// Events: the definitions a skeleton declares, and the keyed instances an
// animation fires. Listeners receive the instance; values the key leaves out
// come from its definition.

#include <string>

namespace engine::spine {

struct EventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    std::string audioPath;
    float volume = 1;
    float balance = 0;
};

class Event {
public:
    /// An event keyed at time, its values taken from the definition until set.
    Event(const EventData& data, float time)
        : data_(&data),
          time_(time),
          intValue_(data.intValue),
          floatValue_(data.floatValue),
          stringValue_(data.stringValue),
          volume_(data.volume),
          balance_(data.balance) {}

    const EventData& getData() const { return *data_; }
    const std::string& getName() const { return data_->name; }
    /// Key time within the animation, in seconds.
    float getTime() const { return time_; }
    int getIntValue() const { return intValue_; }
    float getFloatValue() const { return floatValue_; }
    const std::string& getStringValue() const { return stringValue_; }
    float getVolume() const { return volume_; }
    float getBalance() const { return balance_; }

    void setIntValue(int v) { intValue_ = v; }
    void setFloatValue(float v) { floatValue_ = v; }
    void setStringValue(const std::string& v) { stringValue_ = v; }
    void setVolume(float v) { volume_ = v; }
    void setBalance(float v) { balance_ = v; }

private:
    const EventData* data_;
    float time_;
    int intValue_;
    float floatValue_;
    std::string stringValue_;
    float volume_;
    float balance_;
};

}  // namespace engine::spine
