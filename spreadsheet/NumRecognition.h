#pragma once
// Deciding whether a text is a number (with currency and percent), a date/time or a Boolean,
// and with which number format to store it; and format-settings records with undefined fields.
#include <string>

#include "platform/format/FormatSettings.h"
#include "spreadsheet/NumFormatTypes.h"

// A number text, with autoDetect guessing its separators. kind is nfGeneral, nfFixed,
// nfFixedTh, nfExp or nfPercentage; currencySymbol is the settings' currency string when it was
// found in the text (the caller then stores a currency); warning as TryStrToFloatAuto.
bool IsNumberValue(const std::string& text, bool autoDetect, const TFormatSettings& fs, double& number,
                   TsNumberFormat& kind, int& decimals, std::string& currencySymbol, std::string& warning);

// A date/time text; kind is the built-in date/time kind whose rendering gives the text back,
// else nfCustom.
bool IsDateTimeValue(const std::string& text, const TFormatSettings& fs, double& value, TsNumberFormat& kind);

// The true or false text, ignoring ASCII case.
bool IsBoolValue(const std::string& text, const std::string& trueText, const std::string& falseText,
                 bool& value);

// The character occurs exactly twice.
bool HasTwoOccurrences(const std::string& text, char c);

// Marks every field undefined: 255 for the currency codes and decimals, character 0 for the
// separators, empty texts, 0xFFFF for the century window.
void InitFormatSettings(TFormatSettings& fs);
// Fills every undefined field from the defaults.
void ReplaceFormatSettings(TFormatSettings& fs, const TFormatSettings& defaults);
