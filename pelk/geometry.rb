module TARVIK
  # Geometry helpers for rectangles, points and lines. Only the module
  # exists yet: the collision search and the helpers arrive with the
  # geometry work, and entities and mouse points already include it.
  module Geometry
  end
end
