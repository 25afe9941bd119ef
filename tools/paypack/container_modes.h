// paypack's modes on payload containers: -c packs IN into one, -d unpacks
// it, -t tests that it decodes whole (tools/paypack/whole_container.h), -l
// lists its header and times its decoding.
#pragma once

#include "tools/paypack/options.h"

namespace paypack {

void Pack(const Options& o);
void Unpack(const Options& o);
void Test(const Options& o);
void List(const Options& o);

}  // namespace paypack
