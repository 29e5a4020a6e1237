/*
 * Holds the source options a session reads from: one item, or a set whose choice options list the
 * items and point the same source options at one of them. The N-item kind saves and loads both
 * parts in one section. It then opens the current item. An N-to-1 set may fall back to a later
 * readable item and match its selected columns again by name.
 */
#include "session/SourceSetOptions.h"

#include "core/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "session/ConvertSessionObjectFactory.h"

TSourceSetOptions::TSourceSetOptions(TConvertSessionObjectFactory& Factory, const std::string& ASourceType)
    : SourceType(ASourceType), SourceOptions(Factory.NewSourceOptions(ASourceType)) {
  // Runs once, before any other call on the new source options.
  SourceOptions->EnsureObjects();
}

void T1ItemSourceSetOptions::SaveToFile(const std::string& FileName, const std::string& Section) {
  SourceOptions->SaveToFile(FileName, Section);
}

void T1ItemSourceSetOptions::LoadFromFile(const std::string& FileName, const std::string& Section) {
  SourceOptions->LoadFromFile(FileName, Section);
  SourceOptions->AfterLoad();
}

bool T1ItemSourceSetOptions::IsEqual(const TDataConvertModel& Other) const {
  // A reference cast: a model of another kind raises std::bad_cast instead of comparing unequal.
  const auto& O = dynamic_cast<const T1ItemSourceSetOptions&>(Other);
  return SourceOptions->IsEqual(*O.SourceOptions);
}

TNItemSourceSetOptions::TNItemSourceSetOptions(TConvertSessionObjectFactory& Factory,
                                               const std::string& ASourceType, const std::string& ASetType)
    : TSourceSetOptions(Factory, ASourceType), SetType(ASetType),
      ChoiceOptions(Factory.NewSourceSetChoiceOptions(ASourceType)) {
  SourceOptions->SetType = ASetType;
}

void TNItemSourceSetOptions::SaveToFile(const std::string& FileName, const std::string& Section) {
  ChoiceOptions->SaveToFile(FileName, Section);
  SourceOptions->SaveToFile(FileName, Section);
}

void TNItemSourceSetOptions::LoadFromFile(const std::string& FileName, const std::string& Section) {
  // The choice options load first, because OpenFirstItem below asks them for the current item.
  ChoiceOptions->LoadFromFile(FileName, Section);
  // Older N-to-1 files without column settings keep the defaults.
  if (!IsNTo1() || platform::rtl::ReadFileText(FileName).find("MapColumns=") != std::string::npos)
    SourceOptions->LoadFromFile(FileName, Section);
  OpenFirstItem();
}

std::string TNItemSourceSetOptions::OpenFirstItem() {
  SourceOptions->SetSourceName(ChoiceOptions->GetCurrentItem());
  try {
    SourceOptions->AfterLoad();
  } catch (const std::exception& E) {
    RethrowIfOutOfMemory(E);
    // The first item of a set is opened before any item is named in the log or on a page: a
    // reader's error ("Corrupt zip archive") must say which file it is about.
    const std::string Item = SourceOptions->GetSourceDesc();
    // Example: description a.xlsx and message Corrupt zip archive give Named false, so Said reads
    // Cannot read a.xlsx: Corrupt zip archive. An empty description counts as named, which leaves
    // the message as it is.
    const bool Named = Item.empty() || std::string(E.what()).find(Item) != std::string::npos;
    const std::string Said = Named ? std::string(E.what()) : "Cannot read " + Item + ": " + E.what();
    // Into one table, the columns come from the first item that can be read: one unreadable
    // file must not keep the others from running.
    if (IsNTo1() && OpenFirstReadableItem()) {
      AfterFirstItemOpened();
      return Said;
    }
    // A bare throw keeps the original exception type when the message already names the item.
    if (Named) throw;
    throw Exception(Said);
  }
  AfterFirstItemOpened();
  return "";
}

void TNItemSourceSetOptions::AfterFirstItemOpened() {
  // In an N-to-1 set, selected columns are matched again by name against the item just opened.
  if (IsNTo1() && !SourceOptions->SelectedColumnNames.empty()) SourceOptions->ResolveSelectedColumnsByName();
}

bool TNItemSourceSetOptions::OpenFirstReadableItem() {
  const int Count = ChoiceOptions->GetItemCount();
  // Starts at index 1, past item 0, so a count of 0 or 1 returns false without trying any; each
  // failure is logged and the next item is tried.
  for (int I = 1; I < Count; ++I) {
    try {
      ChoiceOptions->SelectItem(*SourceOptions, I);
      SourceOptions->AfterLoad();
      return true;
    } catch (const std::exception& E) {
      RethrowIfOutOfMemory(E);
      TLog::GetGlobalLogger()->Debug("TNItemSourceSetOptions.OpenFirstReadableItem " +
                                     SourceOptions->GetSourceDesc() + ": " + E.what());
    }
  }
  return false;
}

bool TNItemSourceSetOptions::IsEqual(const TDataConvertModel& Other) const {
  const auto& O = dynamic_cast<const TNItemSourceSetOptions&>(Other);
  return ChoiceOptions->IsEqual(*O.ChoiceOptions);
}

std::string TNItemSourceSetOptions::GetItemsText() {
  const std::string Part = SourceOptions->GetItemPartDesc();
  // Example: choice text X and part P give X, P; an empty part gives X alone.
  return ChoiceOptions->GetItemsText() + (Part.empty() ? "" : ", " + Part);
}

void TNItemSourceSetOptions::SelectItem(int Index) {
  ChoiceOptions->SelectItem(*SourceOptions, Index);
  // In an N-to-N set without column mapping, no selection from the previous item carries over.
  if (SetType == "SetTypeNToN" && !SourceOptions->MapColumns) SourceOptions->ClearSelectedColumns();
  // Taken before AfterLoad opens the new item, so the N-to-1 carry below still has the old
  // columns.
  PreviousColumnNames = SourceOptions->ColumnNames;
  SourceOptions->AfterLoad();
  if (IsNTo1()) SourceOptions->CarrySelectionToNewItem(PreviousColumnNames);
}
