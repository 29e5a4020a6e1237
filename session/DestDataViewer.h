#pragma once
// Shows what a run wrote to its destination (the run page's "view data"); each destination kind
// has its own viewer, made by the session object factory.
#include "session/DestOptions.h"

class TDestDataViewer {
public:
  TDestDataViewer() = default;
  TDestDataViewer(const TDestDataViewer&) = delete;
  TDestDataViewer& operator=(const TDestDataViewer&) = delete;
  virtual ~TDestDataViewer() = default;

  virtual void ShowData(TDestOptions& Options) = 0;
};
