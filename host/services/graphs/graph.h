// The graph document: curves that hold their data, axes with units and
// grading, and graph objects (cursors, dimensions, datums, annotations) with
// their type-first property lists.  The documents family keeps graphs in
// windows and tabs and writes them to files; the graph family gives scripts
// their built-ins (Plot, Curve, GetAllCurves, the cursors...); measurements
// and annotations of later areas read the same model.  docs/graphs.md
// describes it.
#pragma once

#include <string>
#include <vector>

#include "../../lang/value.h"
#include "../schematic/schematic.h"

namespace vh {

struct Axis {
    std::string id;     // "1", "2"... unique in its graph
    bool x = false;     // the x axis, else a y axis
    std::string units;  // "" or "?" while undefined
    std::string label;
    bool log = false;
    bool digital = false;  // a digital axis (Plot /dig)
    // Limits: automatic (following the data) unless fixed by the scenario.
    bool autoLimits = true;
    double min = 0, max = 0;
};

struct Curve {
    std::string name;   // the label shown
    Props props;
    std::string id;     // unique in its graph ("" for a curve read from an old file)
    std::string expr;   // the expression plotted
    std::string group;  // the data group it was evaluated in
    std::string axis;   // its y axis
    Value data;         // the values with their x vector and divisions
    bool selected = false;
    Props legend;       // the lines the legend shows under the name (measurements...)
};

// A graph object: an id, its type (the first property that scripts read) and
// its properties in order.
struct GraphObject {
    std::string id;
    std::string type;  // "Crosshair", "CrosshairDimension", "Datum"...
    Props props;
};

struct Graph {
    int id = 0;            // the tab id that GetGraphTabs gives and SaveGraph /id takes
    std::string path;      // "" until it is saved or when not read from a file
    std::string untitled;  // the name of a graph without a file ("Graph1")
    std::string title;
    Props props;
    std::vector<Curve> curves;
    std::vector<Axis> axes;  // the x axis first once there is one
    std::vector<GraphObject> objects;
    bool modified = false;
    // The most cursors the graph holds; 0 for no limit (cursors.cpp).
    int maxCursors = 0;
    // Ids of curves, axes and objects share one counter, from 1001 so that no
    // object's id is also a graph tab's id (scripts address both by id).
    long nextObjectId = 1001;

    std::string name() const { return path.empty() ? untitled : path; }
    std::string newId() { return std::to_string(nextObjectId++); }
    Curve* curve(const std::string& id);
    GraphObject* object(const std::string& id);
    Axis* axis(const std::string& id);
    Axis* xAxis();
};

}  // namespace vh
