// Writes an EventStream as a chunked "text/event-stream" answer, paced by a GLib timer.
#pragma once

#include <libsoup/soup.h>

#include <memory>

#include "api/http.h"

namespace qf {

// Takes over `msg`: sets the status and headers, then writes one "data: " line per event. A
// client that goes away stops the stream before any further storage step runs.
void start_event_stream(SoupServerMessage* msg, std::shared_ptr<EventStream> stream);

}  // namespace qf
