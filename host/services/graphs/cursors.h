// Cursors and the other graph objects: the main and reference cursors, extra
// cursors, cursor dimensions and point-to-point dimensions, their property
// lists and the rules for writing them, and the curve data they ride on.
// A cursor is a graph object of type "Crosshair" whose place is in its own
// properties (Curve, Run, X, Y).  docs/graphs.md describes them.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "graph.h"

namespace vh::cursors {

// A number as a property holds it: the shortest text that reads back exactly.
std::string number(double v);

// The runs of a curve's data (1 without divisions) and one run with its own
// x vector (the index when the data has none) and the data's units.
std::size_t runCount(const Value& data);
Value run(const Value& data, std::size_t r);
// The run's value at x by linear interpolation (the magnitude for complex
// data); x outside the run gives the nearer end's value.
double valueAt(const Value& run, double x);
// The run's first and last x.
std::pair<double, double> xRange(const Value& run);

// The main and reference cursors: the objects the graph's MainCursor and
// RefCursor name; null while the cursors are off.
GraphObject* mainCursor(Graph& g);
GraphObject* refCursor(Graph& g);

// Cursormode toggle: on (main A, reference B and their two dimensions, on the
// first curve) or off (every cursor and cursor dimension goes).
void toggle(Graph& g, bool smallCursor);
// A cursor on run 0 of the curve at its first point, with the two dimensions
// to the reference cursor: [cursor, horizontal, vertical]; empty when the
// cursors are off, the curve is not on the graph or the limit is reached.
std::vector<std::string> addCursor(Graph& g, const std::string& curveId, bool smallCursor);
GraphObject& makeCursor(Graph& g, const std::string& id, const std::string& label, const std::string& curve, std::size_t run,
                        double x, double y, bool smallCursor);
GraphObject& makeDimension(Graph& g, const std::string& id, const std::string& from, const std::string& to, bool vertical);
// Each cursor's Dimensions: the cursor dimensions at either end, in order.
void refreshDimensions(Graph& g);
// Deletes an object (a cursor with its dimensions); ScriptError naming fn.
void remove(Graph& g, const std::string& id, const char* fn);
// Writes a property by the rules of its object; ScriptError naming fn.
void setProperty(Graph& g, const std::string& id, const std::string& name, const std::string& value, const char* fn);
// An object's (or the graph's, a curve's, an axis's) properties, "*Type" first;
// false when the id names nothing on the graph.
bool properties(Graph& g, const std::string& id, std::vector<std::string>& names, std::vector<std::string>& values);
// Moves the main or reference cursor along its own run to x, with y as given.
void place(Graph& g, bool mainOne, double x, double y, const char* fn);
// [min, max, log, auto]: fixed limits, or the extent of the axis's curves.
std::array<double, 4> axisLimits(Graph& g, const std::string& axisId, const char* fn);

}  // namespace vh::cursors
