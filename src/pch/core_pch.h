// Headers almost every translation unit of the lower layers pulls in.
#pragma once
#include "pch/shared_pch.h"

#include <QDir>
#include <QFile>
