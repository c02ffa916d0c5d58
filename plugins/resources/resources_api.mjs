// The page's resources: objects native code keeps for it by id.
import { invoke } from './core.js'

// Drops the resource `rid` from the page's, its window's or the application's table.
export async function close(rid) {
  await invoke('plugin:resources|close', { rid })
}
