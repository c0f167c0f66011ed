module TARVIK
  # Where and when a mouse button went down or up. It answers the rectangle
  # readers as a zero-size rectangle, so geometry methods accept it.
  class MousePoint
    include Geometry
    attr_accessor :x, :y, :point, :created_at, :global_created_at

    def initialize(x, y)
      @x = x
      @y = y
      @point = [x, y]
      @created_at = Kernel.tick_count
      @global_created_at = Kernel.global_tick_count
    end

    def w
      0
    end

    def h
      0
    end

    def left
      @x
    end

    def right
      @x
    end

    def top
      @y
    end

    def bottom
      @y
    end

    def created_at_elapsed
      Kernel.tick_count - @created_at
    end

    def to_hash
      { x: @x, y: @y, created_at: @created_at, global_created_at: @global_created_at }
    end

    def serialize
      to_hash
    end

    def inspect
      serialize.to_s
    end

    def to_s
      serialize.to_s
    end

    # Point queries shared by the mouse and the fingers. The geometry module
    # answers them once it has the methods; until then a plain test on the
    # rectangle's x, y, w and h (Hash, Array or object) is used.
    def self.rect_values(rect)
      case rect
      when Hash then [rect[:x] || 0, rect[:y] || 0, rect[:w] || 0, rect[:h] || 0]
      when Array then [rect[0] || 0, rect[1] || 0, rect[2] || 0, rect[3] || 0]
      else [rect.x || 0, rect.y || 0, rect.w || 0, rect.h || 0]
      end
    end

    def self.point_inside_rect?(x, y, rect)
      return Geometry.inside_rect?({ x: x, y: y, w: 0, h: 0 }, rect) if Geometry.respond_to?(:inside_rect?)

      rx, ry, rw, rh = rect_values(rect)
      x >= rx && x <= rx + rw && y >= ry && y <= ry + rh
    end

    def self.point_inside_circle?(x, y, center, radius)
      return Geometry.point_inside_circle?([x, y], center, radius) if Geometry.respond_to?(:point_inside_circle?)

      cx, cy = center.is_a?(Hash) ? [center[:x], center[:y]] : [center[0], center[1]]
      dx = x - cx
      dy = y - cy
      dx * dx + dy * dy <= radius * radius
    end

    def self.point_intersect_rect?(x, y, rect)
      point_rect = { x: x, y: y, w: 0, h: 0 }
      return Geometry.intersect_rect?(point_rect, rect) if Geometry.respond_to?(:intersect_rect?)

      point_inside_rect?(x, y, rect)
    end
  end
end
