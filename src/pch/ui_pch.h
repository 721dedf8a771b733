#pragma once
#include "pch/core_pch.h"

#include <QLabel>
#include <QPainter>
#include <QWidget>
