#pragma once
#include "pch/core_pch.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>
