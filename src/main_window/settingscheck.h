// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <cstdint>

// Whether Generate! is offered for a text of `length` bytes and the two settings as typed, and if
// not, why (the first reason that holds) and which boxes are wrong. A pure function of its three
// inputs: the window shows what it says.
struct SettingsCheck {
    bool enabled = false;
    QString why; // empty when enabled
    bool resolutionWrong = false;
    bool offsetWrong = false;

    bool operator==(const SettingsCheck&) const = default;
};

SettingsCheck CheckSettingsOf(
    std::int64_t length, const QString& resolutionText, const QString& offsetText);
