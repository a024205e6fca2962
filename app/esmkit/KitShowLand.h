// What show prints for a landscape and a path grid, and names records by: a summary of
// each large LAND block in place of its thousands of numbers (the decoded height grid
// and the texture grid in full on request), a path grid's points as a table, and the
// grid form of a record's name, "(X, Y)".
#pragma once
#include <cstdint>
#include <string>

class CEsmRecord;
class CEsmSubRecord;

// The lines that show a whole landscape block (heights, normals, map heights, colours,
// textures) or a path grid's points of whole entries in place of its values; false for
// any other block, or one of another size, which lists its values as every block
// does. `full` adds the 65 x 65 heights or the 16 x 16 textures as grids, north at the
// top and west at the left.
bool KitShowBlockLines(const CEsmSubRecord& block, bool full, std::string& lines);

// The name of the exterior cell at a grid position, "(X, Y)": how show finds a cell or
// a landscape and how messages and pictures name one.
std::string KitGridName(int32_t x, int32_t y);

// True when `id` names the record: its ID, or "(X, Y)" for a record at that grid
// position (an exterior cell, a landscape).
bool IsKitShowTarget(CEsmRecord& record, const std::string& id);
