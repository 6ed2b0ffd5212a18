// The three forms of thbooks's output: aligned columns for people, CSV and JSON for programs.
#pragma once

enum class outformat { table, csv, json };
