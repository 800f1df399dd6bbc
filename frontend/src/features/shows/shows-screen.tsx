import { useCallback, useMemo, useState } from "react";
import { LoadFailure } from "../../components/load-failure";
import { LoadingScreen } from "../../components/ui/screen-message";
import { WatchedNotice } from "../../components/watched-notice";
import {
  RefreshButton,
  SearchBox,
  SelectBox,
  Toolbar,
  TagSelect,
  ToolbarCounter,
} from "../../components/ui/toolbar";
import type { Episode } from "../../lib/types";
import { useAppStore } from "../../stores/app-store";
import { SHOW_SORT_OPTIONS, SIZE_OPTIONS, visibleShows } from "./filter-shows";
import { ShowCard } from "./show-card";
import { useShowLibrary } from "./use-show-library";

/** The series library as expandable cards, with season selection. */
export function ShowsScreen() {
  const { loading, failure, tags, refresh } = useShowLibrary();
  const shows = useAppStore((s) => s.shows);
  const queuedSeasons = useAppStore((s) => s.queue.seasons);

  const [episodesBySeries, setEpisodesBySeries] = useState<Record<number, Episode[]>>({});
  const [search, setSearch] = useState("");
  const [sortKey, setSortKey] = useState("title");
  const [tag, setTag] = useState("");
  const [minSizeGb, setMinSizeGb] = useState("");

  const shown = useMemo(
    () => visibleShows(shows, { search, tag, minSizeGb, sortKey }),
    [shows, search, tag, minSizeGb, sortKey],
  );
  const onEpisodesLoaded = useCallback(
    (seriesId: number, episodes: Episode[]) => setEpisodesBySeries((map) => ({ ...map, [seriesId]: episodes })),
    [],
  );

  if (loading) return <LoadingScreen text=" Loading shows from Sonarr… (first load may take a moment)" />;
  if (failure) return <LoadFailure service="Sonarr" failure={failure} onRetry={refresh} />;

  const selectedCount = queuedSeasons.length;
  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <Toolbar>
        <SearchBox placeholder="Search shows…" value={search} onChange={setSearch} />
        <SelectBox label="Sort" value={sortKey} options={SHOW_SORT_OPTIONS} onChange={setSortKey} />
        <TagSelect tags={tags} value={tag} onChange={setTag} />
        <SelectBox label="Size" value={minSizeGb} options={SIZE_OPTIONS} onChange={setMinSizeGb} />
        <div className="flex-1" />
        <ToolbarCounter>
          {shown.length} shows · {selectedCount} {selectedCount === 1 ? "season" : "seasons"} selected
        </ToolbarCounter>
        <RefreshButton title="Refresh from Sonarr" onClick={refresh} />
      </Toolbar>
      <WatchedNotice />
      <div className="flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto p-5">
        {shown.map((series) => (
          <ShowCard
            key={series.id}
            series={series}
            episodes={episodesBySeries[series.id]}
            queued={queuedSeasons.filter((s) => s.seriesId === series.id)}
            onEpisodesLoaded={onEpisodesLoaded}
          />
        ))}
        {shown.length === 0 && <p className="mt-12 text-center text-ink-5">No shows match your search</p>}
      </div>
    </div>
  );
}
