# Rectangle edges for a class that has x, y, w and h of its own
# (`attr_rect`). The instance variables are read first: they are what a
# class with plain accessors holds, without a method call.
module AttrRect
  include TARVIK::Geometry

  def left
    @x || x
  end

  def x1
    @x || x
  end

  def bottom
    @y || y
  end

  def y1
    @y || y
  end

  def right
    left + (@w || w)
  end

  def top
    bottom + (@h || h)
  end
end

# Every attribute a sprite (or a sprite triangle) is drawn from, as plain
# read-write attributes (`attr_sprite`). The pass walk packs such objects
# natively, reading these readers.
module AttrSprite
  include AttrRect

  attr_accessor :x, :y, :w, :h, :path, :angle, :a, :r, :g, :b, :tile_x, :tile_y, :tile_w, :tile_h,
                :flip_horizontally, :flip_vertically, :angle_anchor_x, :angle_anchor_y, :id, :angle_x, :angle_y,
                :z, :source_x, :source_y, :source_w, :source_h, :blendmode_enum, :source_x2, :source_y2,
                :source_x3, :source_y3, :x2, :y2, :x3, :y3

  def primitive_marker
    :sprite
  end

  def sprite
    self
  end

  def x1=(value)
    self.x = value
  end

  def y1=(value)
    self.y = value
  end
end
