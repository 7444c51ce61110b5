#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Vector3.h"
#include "Tools/ContentBuilder/ContentSourceReader.h"

#include <cstddef>
#include <string>

// The content builder's light probes: probe groups and their tetrahedralization.

class LightProbes;
struct ProbeSetTetrahedralization;

// The probes of a "LightProbes" object, given beside its fields as "probeGroups":
//   "probeGroups": [{"hash": "<32 hexadecimal digits, the bytes in order>",
//                    "positions": [[x, y, z], ...],
//                    "coefficients": [[27 numbers], ...],      (optional: zeros; one per position)
//                    "tetrahedralized": false}]                (optional: true)
// The tetrahedralized groups' probes come first, in listed order, then the others'; each group
// becomes one probe set, and an untetrahedralized one is also entered in the asset's map of such
// sets. The tetrahedralized probes are tetrahedralized (TetrahedralizeProbes). Set on the asset
// after its fields have been read back; throws ContentError with `where`.
void ApplyLightProbeGroups(LightProbes& probes, const ContentJson& groups, const std::string& where);

// The Delaunay tetrahedralization of the first `count` positions (at least four, not all in one
// plane), closed by one outer cell per hull face: each cell with its neighbours, inner cells with the
// inverse of their corner offsets from corner 3, outer cells with the rows of the polynomial whose
// root pushes the hull triangle out to a point (the monic cubic, or the quadratic or linear form
// where that finds the pushed-out points better). Each hull probe's ray is the mean of the adjacent
// hull faces' outward normals, blended four times with half of each hull neighbour's ray so that
// rays turn gradually; the hull rays cover every position. Regular layouts (the corners of a box lie
// on one sphere) can make cells without volume, which no point could be weighed in: then the probes
// are moved by a fixed offset of a hundred-thousandth of the cloud's size (a ten-thousandth, then a
// thousandth, if that is not enough) and tetrahedralized again, and positions keeps the moved ones.
// False with a message when the probes cannot be tetrahedralized (too few, or all within a
// thousandth of the cloud's size of one plane); positions is then as given.
bool TetrahedralizeProbes(dynamic_array<Vector3f>& positions, size_t count, ProbeSetTetrahedralization& out,
                          std::string& error);
