// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/pulse/pulse_sources.h"

#include "host/host_error.h"

namespace vortiga {

namespace {

// Asks the sound server for its sources and its default output, and turns libpulse's callback
// replies into plain return values. A query takes the lock, passes the address of a struct on its
// own stack as callback data and blocks in Await while the callbacks fill that struct and wake the
// waiter. Finding the default monitor takes two such rounds, since the sink can be looked up only
// once its name is known.
struct SourceQuery {
  pa_threaded_mainloop* loop;
  std::vector<CaptureSource> sources;
};

void SourceListed(pa_context*, const pa_source_info* info, int end, void* data) {
  auto* query = static_cast<SourceQuery*>(data);
  // Entries come with `end` at 0; the closing call has it nonzero and carries no entry. The
  // strings are copied because `info` is valid only during the call.
  if (!end && info) {
    query->sources.push_back({info->name ? info->name : "", info->description ? info->description : "",
                              info->monitor_of_sink_name ? info->monitor_of_sink_name : "",
                              std::int64_t(info->sample_spec.rate), int(info->sample_spec.channels)});
  }
  if (end) WakeWaiter(query->loop);
}

struct NameQuery {
  pa_threaded_mainloop* loop;
  std::string defaultSink;
  std::string monitor;
  bool found = false;
};

void ServerInfoGot(pa_context*, const pa_server_info* info, void* data) {
  auto* query = static_cast<NameQuery*>(data);
  // With no default sink the name stays empty, which DefaultListenSource tests for. The waiter is
  // woken either way, as this reply comes just once.
  if (info && info->default_sink_name) query->defaultSink = info->default_sink_name;
  WakeWaiter(query->loop);
}

void SinkInfoGot(pa_context*, const pa_sink_info* info, int end, void* data) {
  auto* query = static_cast<NameQuery*>(data);
  // A sink without a monitor leaves `found` false, so the caller can tell it from a sink that has
  // one.
  if (!end && info && info->monitor_source_name) {
    query->monitor = info->monitor_source_name;
    query->found = true;
  }
  if (end) WakeWaiter(query->loop);
}

}  // namespace

std::vector<CaptureSource> ListCaptureSources(const PulseConnection& connection) {
  PulseLock lock(connection);
  SourceQuery query{connection.Loop(), {}};
  connection.Await(pa_context_get_source_info_list(connection.Context(), SourceListed, &query));
  return query.sources;
}

std::string DefaultListenSource(const PulseConnection& connection) {
  PulseLock lock(connection);
  NameQuery query{connection.Loop(), {}, {}};
  connection.Await(pa_context_get_server_info(connection.Context(), ServerInfoGot, &query));
  if (query.defaultSink.empty()) {
    throw RunError("the sound server has no default output to listen to; name a source with --source");
  }
  // The sink's own record names its monitor, whatever the server calls it.
  connection.Await(
      pa_context_get_sink_info_by_name(connection.Context(), query.defaultSink.c_str(), SinkInfoGot, &query));
  if (!query.found) {
    throw RunError("the default output '" + query.defaultSink + "' has no monitor to listen to");
  }
  return query.monitor;
}

CaptureSource FindCaptureSource(const PulseConnection& connection, const std::string& name) {
  // `source` refers into a temporary list that lives until the loop ends, so the return copies it
  // out. The name must match exactly.
  for (CaptureSource& source : ListCaptureSources(connection)) {
    if (source.name == name) return source;
  }
  throw RunError("there is no capture source named '" + name + "'; `vortiga sources` lists them");
}

}  // namespace vortiga
