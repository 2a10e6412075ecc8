#pragma once

// How a transmitter's download enters the history store: the download information fills the
// header, each packet its records. The same store and the same checks as a logger's download
// (history/download_codec.h), so that both end in the same decoding and display.

#include "device/device_status.h"
#include "history/download_codec.h"
#include "history/history_store.h"
#include "transmitter/transmitter_responses.h"

#include <QDate>

// Writes packetCount, downloadCount, recordSize, recordsPerPacket, the transmitter's channels and
// its record layout when the announcement is accepted, and clears what it will fill; a refused
// one leaves the store as it was. recordedTotal belongs to loggers and stays. nextPacket stays
// with the caller, who starts the packet requests.
DownloadInfoResult storeTransmitterInfo(HistoryStore& store, const TransmitterDownloadInfo& info,
                                        const DeviceStatus& status);

// Stores the records of the packet that is expected (nextPacket) when its byte count claims
// exactly the records due at its place and its bytes hold them; any other packet is left alone
// (taken = false) and the request goes again on time-out. Whether a download is running at all
// is the caller's to know. Layout-1 records of old firmware are read relative to pcDate.
PacketStoreResult storeTransmitterPacket(HistoryStore& store, const TransmitterPacket& packet,
                                         const DeviceStatus& status, const QDate& pcDate);
