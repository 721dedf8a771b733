#pragma once

#include "entity/json_convert.h"

#include <functional>

// Hands every record reader to `add`, in the registry's fixed order.
void registerEntityReaders(const std::function<void(const char*, JsonConvertClassCollection::Reader)>& add);
