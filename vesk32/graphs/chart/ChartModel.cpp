// Chart model of veskchart: what a graph draws, kept apart from how it is painted.
#include "vesk32/graphs/chart/ChartModel.h"
