#include "app/single_instance.h"

namespace rivelo {

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent), key_(key) {}

bool SingleInstance::claim() {
    return true;
}

} // namespace rivelo
