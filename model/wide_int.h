// The model's wide integer, for products of times and clock rates that overflow 64 bits.
#pragma once

namespace model {

__extension__ typedef __int128 wide;

}  // namespace model
