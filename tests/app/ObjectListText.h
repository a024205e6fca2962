// The object list of a file as text, for comparing with the document expected.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/ObjectList.h"

inline std::string ObjectListText(const CEsmFile& file) {
  FILE* pStream = std::tmpfile();
  EXPECT_TRUE(WriteObjectList(pStream, file));
  std::rewind(pStream);
  std::string text;
  int c;
  while ((c = std::fgetc(pStream)) != EOF) text.push_back(static_cast<char>(c));
  std::fclose(pStream);
  return text;
}
